#pragma once
// The players of PLAYERS.DAT, one line each, for the sysop.
#include <string>
#include <vector>

#include "game/player_record.hpp"

namespace zqtool {

// "NAME  question 12  score 120  last 12-01-2026": names as UTF-8, fields trimmed.
std::string FormatPlayer(const zq::PlayerRecord& player);

}  // namespace zqtool
