#include "question_check.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/numbers.hpp"
#include "text_encoding.hpp"

namespace zqtool {
namespace {

using zq::question_layout::kAnswerWidth;
using zq::question_layout::kTextWidth;

constexpr const char* kAnswerNames[] = {"answer A", "answer B", "answer C", "answer D"};

std::string Quoted(const std::string& cp437) { return "\"" + Cp437ToUtf8(cp437) + "\""; }

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number the game can match a record by, or nullopt (with the reason
// reported) when the record is never asked for its number alone.
std::optional<int> UsableNumber(size_t record, const std::string& field,
                                std::vector<Finding>& out) {
  const std::string number = hw::Trim(field);
  if (number.empty()) {
    out.push_back({record, "has no question number: never asked"});
  } else if (!AllDigits(number)) {
    out.push_back({record, "question number " + Quoted(number) + " is not a number: never asked"});
  } else if (number.size() > 1 && number[0] == '0') {
    const std::string plain = hw::PlainNumber(std::stoi(number));
    out.push_back({record, "zero-padded number " + Quoted(number) + " never matches question " +
                               plain + ": never asked"});
  } else if (number == "0") {
    out.push_back({record, "question 0 is never asked: the numbering starts at 1"});
  } else {
    return std::stoi(number);
  }
  return std::nullopt;
}

void CheckRightAnswer(size_t record, const std::string& field, bool twoAnswers,
                      std::vector<Finding>& out) {
  const std::string right = hw::Upper(hw::Trim(field));
  if (right.empty()) {
    out.push_back({record, "has no right answer: every answer is WRONG"});
  } else if (right.size() != 1 || right[0] < 'A' || right[0] > 'D') {
    out.push_back(
        {record, "right answer " + Quoted(field) + " is not A to D: every answer is WRONG"});
  } else if (twoAnswers && right[0] > 'B') {
    out.push_back({record, "right answer " + right + " is blank: every answer is WRONG"});
  }
}

// A text without a blank at the end of its field may have been cut when it was
// stored, and a full-width question runs past the screen's last column.
void CheckText(size_t record, const std::string& name, const std::string& field, size_t width,
               std::vector<Finding>& out) {
  const std::string text = hw::Trim(field);
  const bool control = std::any_of(field.begin(), field.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  if (control) {
    out.push_back({record, name + " " + Quoted(text) +
                               " holds control bytes, which the game sends as they are"});
  } else if (text.empty()) {
    out.push_back({record, name + " is empty"});
  } else if (field.size() >= width && field[width - 1] != ' ') {
    out.push_back({record, name + " fills all " + std::to_string(width) +
                               " characters of its field and may be cut"});
  }
}

// Questions are asked 1, 2, 3 ... until a number is missing, then from 1 again:
// whatever lies beyond the first gap is never reached.
void CheckSequence(const std::map<int, size_t>& firstRecordOf, std::vector<Finding>& out) {
  int last = 0;
  while (firstRecordOf.count(last + 1)) ++last;
  for (const auto& [number, record] : firstRecordOf) {
    if (number <= last) continue;
    out.push_back({record, "never asked: after question " + std::to_string(last) +
                               " the sequence returns to question 1 (there is no question " +
                               std::to_string(last + 1) + ")"});
  }
}

}  // namespace

std::vector<Finding> CheckQuestions(const std::vector<zq::QuestionRecord>& records,
                                    size_t trailingBytes) {
  std::vector<Finding> out;
  std::map<int, size_t> firstRecordOf;
  for (size_t i = 0; i < records.size(); ++i) {
    const size_t record = i + 1;
    const zq::QuestionRecord& q = records[i];
    if (const std::optional<int> number = UsableNumber(record, q.number, out)) {
      const auto [it, fresh] = firstRecordOf.emplace(*number, record);
      if (!fresh) {
        out.push_back({record, "duplicate of record " + std::to_string(it->second) + " (question " +
                                   std::to_string(*number) + "): only the first is ever asked"});
      }
    }
    CheckText(record, "question text", q.text, kTextWidth, out);
    // A question with two answers (true or false) leaves C and D blank.
    const bool twoAnswers = hw::Trim(q.answers[2]).empty() && hw::Trim(q.answers[3]).empty();
    const size_t answers = twoAnswers ? 2 : q.answers.size();
    for (size_t a = 0; a < answers; ++a) {
      CheckText(record, kAnswerNames[a], q.answers[a], kAnswerWidth, out);
    }
    CheckRightAnswer(record, q.rightAnswer, twoAnswers, out);
  }
  if (records.empty()) {
    out.push_back({0, "holds no questions: a round cannot start"});
  } else if (!firstRecordOf.count(1)) {
    out.push_back({0,
                   "has no question 1: a new player's first question is blank and the "
                   "sequence can never start again"});
  } else {
    CheckSequence(firstRecordOf, out);
  }
  if (trailingBytes > 0) {
    out.push_back({records.size() + 1, "is a partial record of " + std::to_string(trailingBytes) +
                                           " bytes: the game ignores it"});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Finding& a, const Finding& b) { return a.record < b.record; });
  return out;
}

}  // namespace zqtool
