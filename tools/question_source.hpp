#pragma once
// The readable question source the sysop edits, compiled into ZQ.DAT records.
//
// One question per block, blocks separated by blank lines; lines whose first
// non-blank character is "#" are comments:
//
//   Q: Which planet is known as the red planet?
//   A: Venus
//   B: Mars
//   C: Jupiter
//   D: Saturn
//   Answer: B
//
// A question with two answers (true or false) leaves out C and D together.
// Keys are case-insensitive; values are trimmed. Questions are numbered 1, 2, 3 ...
// in source order. The source is UTF-8 and is stored as code page 437.
#include <cstddef>
#include <string>
#include <vector>

#include "game/question_record.hpp"

namespace zqtool {

// Highest question number the three-character number field can hold.
inline constexpr size_t kMaxQuestions = 999;
// The longest question the round screen shows on its row: it is written from
// column 2, so an 80th character wraps onto the frame below.
inline constexpr size_t kMaxQuestionLength = 79;

// "question is 81 characters long, at most 79 fit", for compile and import alike.
std::string TooLongMessage(const std::string& name, size_t length, size_t limit);

struct SourceProblem {
  size_t line = 0;  // 1-based line of the source
  std::string message;
};

struct CompiledSource {
  std::vector<zq::QuestionRecord> questions;  // numbered in order
  std::vector<size_t> questionLines;          // the line of each question's "Q:"
  std::vector<SourceProblem> errors;          // any error: nothing may be written
  std::vector<SourceProblem> warnings;        // written anyway, worth a look
};

CompiledSource CompileQuestionSource(const std::vector<std::string>& lines);

}  // namespace zqtool
