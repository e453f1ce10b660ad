/*
 * Converts a question between its 184-byte record and text fields that keep their blanks, so
 * callers trim before they compare.
 */
#include "game/question_record.hpp"

#include "platform/little_endian.hpp"

namespace zq {

using namespace question_layout;

QuestionRecord DecodeQuestion(std::string_view bytes) {
  std::string rec(bytes.substr(0, kRecordSize));
  // With the cut above, this makes rec one full record, so the right-answer byte at 183 exists
  // even for a short input.
  rec.resize(kRecordSize, ' ');
  QuestionRecord q;
  q.number = hw::GetText(rec, kNumberOffset, kNumberWidth);
  q.text = hw::GetText(rec, kTextOffset, kTextWidth);
  for (size_t i = 0; i < kAnswerCount; ++i) {
    // Answers A to D start at 83, 108, 133 and 158.
    q.answers[i] = hw::GetText(rec, kAnswerOffset + i * kAnswerWidth, kAnswerWidth);
  }
  q.rightAnswer = hw::GetText(rec, kRightAnswerOffset, kRightAnswerWidth);
  return q;
}

std::string EncodeQuestion(const QuestionRecord& q) {
  std::string rec(kRecordSize, ' ');
  hw::PutText(rec, kNumberOffset, kNumberWidth, q.number);
  hw::PutText(rec, kTextOffset, kTextWidth, q.text);
  for (size_t i = 0; i < kAnswerCount; ++i) {
    hw::PutText(rec, kAnswerOffset + i * kAnswerWidth, kAnswerWidth, q.answers[i]);
  }
  hw::PutText(rec, kRightAnswerOffset, kRightAnswerWidth, q.rightAnswer);
  return rec;
}

}  // namespace zq
