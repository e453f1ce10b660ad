#pragma once
// What the game would do wrong with a question file: numbers that never match,
// duplicates and gaps that hide questions, answers that can never be right,
// texts that fill their field or wrap on screen, a partial last record; and,
// as a warning, right answers that follow a pattern a caller can guess.
#include <cstddef>
#include <string>
#include <vector>

#include "game/question_record.hpp"

namespace zqtool {

struct Finding {
  size_t record = 0;  // 1-based record, 0 for the file as a whole
  std::string message;
  bool warning = false;  // worth a look, but the game handles it
};

// Findings in record order, those about the whole file first.
std::vector<Finding> CheckQuestions(const std::vector<zq::QuestionRecord>& records,
                                    size_t trailingBytes);

}  // namespace zqtool
