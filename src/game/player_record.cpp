/*
 * Turns the 64 stored bytes of a player into separate text fields and back, both ways by the same
 * offsets and widths, so each function finds what the other wrote.
 */
#include "game/player_record.hpp"

#include "platform/little_endian.hpp"

namespace zq {

using namespace player_layout;

PlayerRecord DecodePlayer(std::string_view bytes) {
  std::string rec(bytes.substr(0, kRecordSize));
  // The cut above and this padding make rec exactly one record long, so every field read below
  // lies inside it.
  rec.resize(kRecordSize, ' ');
  PlayerRecord p;
  p.name = hw::GetText(rec, kNameOffset, kNameWidth);
  p.questionNumber = hw::GetText(rec, kQuestionOffset, kQuestionWidth);
  for (size_t i = 0; i < kReservedCount; ++i) {
    // The reserved fields start at 33, 36, 39 and 42; the last ends at 45, where the score begins.
    p.reserved[i] = hw::GetText(rec, kReservedOffset + i * kReservedWidth, kReservedWidth);
  }
  p.score = hw::GetText(rec, kScoreOffset, kScoreWidth);
  p.date = hw::GetText(rec, kDateOffset, kDateWidth);
  return p;
}

std::string EncodePlayer(const PlayerRecord& p) {
  std::string rec(kRecordSize, ' ');
  hw::PutText(rec, kNameOffset, kNameWidth, p.name);
  hw::PutText(rec, kQuestionOffset, kQuestionWidth, p.questionNumber);
  for (size_t i = 0; i < kReservedCount; ++i) {
    hw::PutText(rec, kReservedOffset + i * kReservedWidth, kReservedWidth, p.reserved[i]);
  }
  hw::PutText(rec, kScoreOffset, kScoreWidth, p.score);
  hw::PutText(rec, kDateOffset, kDateWidth, p.date);
  return rec;
}

}  // namespace zq
