#pragma once
// Question sets as sysops find them, read for `zqtool import`: CSV with the
// header question,a,b,c,d,answer, and the JSON of public trivia databases
// ({"results":[{"category":..., "type":..., "question":..., "correct_answer":...,
// "incorrect_answers":[...]}]}). The questions are checked as the compiler
// checks them and written as blocks of the readable question source.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "question_source.hpp"

namespace zqtool {

// A file that is not of the format at all (no header, not JSON, no results).
struct ImportFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ImportProblem {
  std::string place;  // "line 4" of a CSV, "entry 2" of a JSON file
  std::string message;
};

struct ImportedQuestion {
  std::string place;
  std::string category;              // UTF-8; empty when the format has none
  std::string text;                  // UTF-8
  std::vector<std::string> answers;  // 2 or 4, in the order they will stand
  size_t right = 0;                  // index into answers
};

struct ImportReading {
  std::vector<ImportedQuestion> questions;
  std::vector<ImportProblem> errors;  // entries that cannot be imported
  std::vector<ImportProblem> warnings;
};

ImportReading ReadCsvQuestions(std::string_view text);
// The answers of each question are put in an order fixed by seed and the
// question's text, so the same file and seed always give the same source; a
// true/false question keeps True as A and False as B.
ImportReading ReadJsonQuestions(std::string_view text, uint32_t seed);

struct ImportPlan {
  std::string text;  // source blocks to append, UTF-8, lines ending in newline
  size_t firstNumber = 0;
  size_t count = 0;
  std::vector<ImportProblem> errors;
  std::vector<ImportProblem> warnings;
};

// The questions converted to code page 437 and checked for their field widths,
// for repeats among themselves and in the existing source (which numbers
// existing.questions.size() questions), and for the file's limit of 999.
ImportPlan PlanImport(const ImportReading& reading, const CompiledSource& existing,
                      const std::string& newline, const std::string& fromName);

}  // namespace zqtool
