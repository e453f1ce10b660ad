#pragma once
// The league's ledger: one line per saved round, appended by the door when the
// board has joined a league. Everything else of the league (snapshots,
// signatures, the mailer) is zqtool's; the door never waits on it.
#include <cstdint>
#include <string>

#include "web/web_league.hpp"

namespace zq {

// kLeagueLinkFile (web/web_league.hpp), in the door's folder, names the league
// folder. Without it the door keeps no ledger.
// In the league folder: the ledger itself.
inline constexpr const char* kLedgerFileName = "LEAGUE.LOG";
// In the door's folder: why a ledger line could not be written.
inline constexpr const char* kLeagueErrorFile = "LEAGUE.ERR";

// In the league folder: the standings bulletin zqtool writes at each toss.
inline constexpr const char* kLeagueAnsiBulletin = "ZQLEAGUEG.BLT";

// The league folder LEAGUE.CFG names; empty when no league is joined (or the
// file cannot be read: the door then behaves as without a league).
std::string JoinedLeagueFolder() noexcept;

struct LeagueRound {
  std::string playerName;  // as matched in PLAYERS.DAT
  int32_t points = 0;      // 10 per right answer, not clamped
  int32_t answered = 0;
  int16_t node = 0;
};

// Tab-separated: UTC time, name, points, answered, node, round id.
std::string LedgerLine(const LeagueRound& round, int64_t utcSeconds, const std::string& roundId);
// 16 hex digits from the system's random source.
std::string NewRoundId();
// Appends the round to the ledger when a league is joined and the round answered
// anything. Never throws: a failure goes to LEAGUE.ERR (or the system log).
void RecordLeagueRound(const LeagueRound& round) noexcept;

}  // namespace zq
