#pragma once
// The 184-byte record of the question file ZQ.DAT: the one place for its layout.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zq {

namespace question_layout {
inline constexpr size_t kNumberOffset = 0;
inline constexpr size_t kNumberWidth = 3;
inline constexpr size_t kTextOffset = 3;
inline constexpr size_t kTextWidth = 80;
inline constexpr size_t kAnswerOffset = 83;  // answer A; B, C, D follow
inline constexpr size_t kAnswerWidth = 25;
inline constexpr size_t kAnswerCount = 4;
inline constexpr size_t kRightAnswerOffset = 183;
inline constexpr size_t kRightAnswerWidth = 1;
inline constexpr size_t kRecordSize = 184;
static_assert(kTextOffset == kNumberOffset + kNumberWidth);
static_assert(kAnswerOffset == kTextOffset + kTextWidth);
static_assert(kRightAnswerOffset == kAnswerOffset + kAnswerCount * kAnswerWidth);
static_assert(kRecordSize == kRightAnswerOffset + kRightAnswerWidth);
}  // namespace question_layout

// The fields of one question exactly as stored (blanks included).
struct QuestionRecord {
  std::string number;                  // 3
  std::string text;                    // 80
  std::array<std::string, 4> answers;  // 25 each, A to D
  std::string rightAnswer;             // 1
};

// Splits a record into its fields; a shorter input is read as if blank-padded.
QuestionRecord DecodeQuestion(std::string_view bytes);
// Exactly kRecordSize bytes; every field padded with blanks or cut to its width.
std::string EncodeQuestion(const QuestionRecord& record);

}  // namespace zq
