#pragma once
// The door's ledger (LEAGUE.LOG) added up into a season's table: one total per
// player, names told apart without regard to case, each round counted once.
#include <string>
#include <string_view>
#include <vector>

#include "league/league_format.hpp"

namespace league {

struct LedgerTotals {
  std::vector<PlayerTotal> players;  // by name
  size_t skippedLines = 0;           // not ledger lines (cut short, hand-edited)
};

// The rounds of the ledger's text that fall in season (by their UTC time).
LedgerTotals SeasonTotals(std::string_view ledgerText, const std::string& season);

}  // namespace league
