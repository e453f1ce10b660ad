#pragma once
// The player score file PLAYERS.DAT: one 64-byte record per caller who has
// played, found by name.
#include <string>

#include "game/trivia_state.hpp"
#include "platform/clock.hpp"

namespace zq {

// Fills the player fields, scoreText and questionNumberText from the caller's
// record (names compared trimmed and upper-cased; the first match wins), or sets
// up a new player at question 1 with score 0.
void LoadPlayer(TriviaState& trivia, const std::string& userName);
// Writes the caller's record dated today. The record is found again by name under
// an exclusive lock of the file, so that nodes saving at the same time never
// write over each other's records: a caller not yet in the file is appended.
void SavePlayer(TriviaState& trivia, const std::string& userName, const hw::LocalTime& now);

}  // namespace zq
