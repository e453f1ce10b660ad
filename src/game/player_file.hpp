#pragma once
// The player score file PLAYERS.DAT: one 64-byte record per caller who has
// played, found by name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/trivia_state.hpp"
#include "platform/clock.hpp"

namespace zq {

// The largest score: the score is a 16-bit value and stops here.
inline constexpr int16_t kMaxScore = 32767;
inline constexpr int16_t kMinScore = -32768;

// The value of a score text. A stored score beyond the 16-bit range (the 9-byte
// field holds such values; a hand edit or another tool writes them) counts as the
// limit instead of ending the call with Overflow.
int16_t ScoreValue(std::string_view scoreText);

// Fills the player fields, scoreText and questionNumberText from the caller's
// record (names compared trimmed and upper-cased; the first match wins), or sets
// up a new player at question 1 with score 0. The file is read in large blocks
// without a lock: the save checks again what it relies on.
void LoadPlayer(TriviaState& trivia, const std::string& userName);
// Writes the caller's record dated today, adding the points won since the load
// to the score the file holds now, so that nodes playing under one name keep
// every node's points. Under an exclusive lock of the file the record found at
// load is read again; only when it no longer holds the caller is the file
// searched again (for a player new at load only the records added since, unless
// the file was replaced or cut; a caller not in the file is appended). A stored
// score the round did not change is written back as it stands. Afterwards
// scoreText is the score saved.
void SavePlayer(TriviaState& trivia, const std::string& userName, const hw::LocalTime& now);
// The caller's score for the top ten: what the caller's record holds now (other
// nodes may have saved to it since this one did) plus what this session has won
// and not yet saved; the session's own score when the file no longer holds the
// caller; nullopt without a round in this session.
std::optional<int32_t> ScoreForTopTen(const TriviaState& trivia, const std::string& userName);

}  // namespace zq
