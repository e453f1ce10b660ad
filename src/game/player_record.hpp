#pragma once
// The 64-byte record of the player score file PLAYERS.DAT: the one place for its
// layout.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zq {

namespace player_layout {
inline constexpr size_t kNameOffset = 0;
inline constexpr size_t kNameWidth = 30;
inline constexpr size_t kQuestionOffset = 30;
inline constexpr size_t kQuestionWidth = 3;
inline constexpr size_t kReservedOffset = 33;  // reserved 1; 2, 3, 4 follow
inline constexpr size_t kReservedWidth = 3;
inline constexpr size_t kReservedCount = 4;
inline constexpr size_t kScoreOffset = 45;
inline constexpr size_t kScoreWidth = 9;
inline constexpr size_t kDateOffset = 54;
inline constexpr size_t kDateWidth = 10;
inline constexpr size_t kRecordSize = 64;
static_assert(kQuestionOffset == kNameOffset + kNameWidth);
static_assert(kReservedOffset == kQuestionOffset + kQuestionWidth);
static_assert(kScoreOffset == kReservedOffset + kReservedCount * kReservedWidth);
static_assert(kDateOffset == kScoreOffset + kScoreWidth);
static_assert(kRecordSize == kDateOffset + kDateWidth);
}  // namespace player_layout

// The fields of one player record exactly as stored (blanks included).
struct PlayerRecord {
  std::string name;                     // 30
  std::string questionNumber;           // 3
  std::array<std::string, 4> reserved;  // 3 each
  std::string score;                    // 9
  std::string date;                     // 10, mm-dd-yyyy
};

// Splits a record into its fields; a shorter input is read as if blank-padded.
PlayerRecord DecodePlayer(std::string_view bytes);
// Exactly kRecordSize bytes; every field padded with blanks or cut to its width.
std::string EncodePlayer(const PlayerRecord& record);

}  // namespace zq
