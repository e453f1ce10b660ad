#include "question_check.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/numbers.hpp"
#include "question_source.hpp"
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
  } else if (width == kTextWidth && text.size() > kMaxQuestionLength) {
    out.push_back({record, TooLongMessage(name, text.size(), kMaxQuestionLength) +
                               ": the question wraps onto the screen's frame"});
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

// Questions are asked in order, so a caller who notices that the right answers
// repeat every few questions, or step through the letters, wins without reading.
// Each rule guesses from the right answers already seen; the best one is named
// when it beats chance (a quarter) by far: over 40% and three standard
// deviations above a quarter, so a small file's luck is not reported.
void CheckAnswerCycle(const std::vector<char>& rights, std::vector<Finding>& out) {
  struct Rule {
    std::string name;
    size_t back;  // the letter this many questions before ...
    int step;     // ... moved on by this many letters
  };
  const std::vector<Rule> rules = {
      {"the same letter as the last right one", 1, 0},
      {"the letter after the last right one", 1, 1},
      {"the letter two after the last right one", 1, 2},
      {"the letter before the last right one", 1, 3},
      {"the right letter of two questions before", 2, 0},
      {"the right letter of three questions before", 3, 0},
      {"the right letter of four questions before", 4, 0},
  };
  const Rule* best = nullptr;
  size_t bestHits = 0, bestGuesses = 0;
  for (const Rule& rule : rules) {
    if (rights.size() <= rule.back) continue;
    size_t hits = 0;
    for (size_t i = rule.back; i < rights.size(); ++i) {
      const char earlier = rights[i - rule.back];
      if (earlier < 'A' || earlier > 'D') continue;
      hits += rights[i] == 'A' + (earlier - 'A' + rule.step) % 4;
    }
    const size_t guesses = rights.size() - rule.back;
    if (!best || hits * bestGuesses > bestHits * guesses) {
      best = &rule;
      bestHits = hits;
      bestGuesses = guesses;
    }
  }
  if (!best) return;
  const double g = static_cast<double>(bestGuesses);
  const double aboveChance = static_cast<double>(bestHits) - g / 4;
  if (bestHits * 5 <= bestGuesses * 2 || aboveChance * aboveChance <= 9 * g * 3 / 16) return;
  out.push_back({0,
                 "the right answers follow a short cycle: guessing " + best->name + " is right " +
                     std::to_string(bestHits) + " times in " + std::to_string(bestGuesses) + " (" +
                     std::to_string(bestHits * 100 / bestGuesses) +
                     "%, chance is 25%); place them without a pattern",
                 true});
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
    // The right letters in the order the game asks them: 1, 2, 3 ... to the first gap.
    std::vector<char> rights;
    for (int n = 1; firstRecordOf.count(n); ++n) {
      const std::string right = hw::Upper(hw::Trim(records[firstRecordOf.at(n) - 1].rightAnswer));
      rights.push_back(right.size() == 1 ? right[0] : '?');
    }
    CheckAnswerCycle(rights, out);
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
