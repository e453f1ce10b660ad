/*
 * Compiles the lines of a question source into numbered records, gathering problems instead of
 * stopping at the first. Lines are fed in order into one open block: a keyed line adds a value and
 * has it checked at once, while a blank line or the end of the source closes the block. Closing
 * runs the checks that need the whole question, such as missing fields and repeats, and then
 * stores the record. A block with a missing field is dropped, but other errors leave the record in
 * the result, so a caller must look at the errors before using the questions.
 */
#include "question_source.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string_view>

#include "platform/numbers.hpp"
#include "text_encoding.hpp"

namespace zqtool {
namespace {

using zq::question_layout::kAnswerWidth;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The fields of one block, in the order a block lists them.
enum Field : size_t { kQuestion, kAnswerA, kAnswerB, kAnswerC, kAnswerD, kRight, kFieldCount };

// Both tables are indexed by Field and must keep its order. The keys are in capitals because
// FieldOfKey upper-cases what it looks up.
constexpr std::array<std::string_view, kFieldCount> kKeys = {"Q", "A", "B", "C", "D", "ANSWER"};
constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "question", "answer A", "answer B", "answer C", "answer D", "right answer"};

struct Block {
  size_t firstLine = 0;
  // An unset value means the key was not given, which differs from a key given with nothing after
  // it. The line number of a field counts only when its value is set.
  std::array<std::optional<std::string>, kFieldCount> values;  // CP437
  std::array<size_t, kFieldCount> lines{};
};

std::string_view TrimSpace(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  // Text of nothing but spaces and tabs becomes empty, so TakeLine sees such a line as blank.
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::optional<Field> FieldOfKey(std::string_view key) {
  const std::string upper = hw::Upper(TrimSpace(key));
  for (size_t f = 0; f < kFieldCount; ++f) {
    if (upper == kKeys[f]) return static_cast<Field>(f);
  }
  return std::nullopt;
}

class Compiler {
 public:
  CompiledSource Run(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string_view line = lines[i];
      // A byte order mark would otherwise become part of the first key, and "Q" would not be
      // recognised.
      if (i == 0 && line.starts_with(kUtf8Bom)) line.remove_prefix(kUtf8Bom.size());
      TakeLine(i + 1, TrimSpace(line));
    }
    // The last question may have no blank line after it, so its block is closed here.
    EndBlock();
    // A block's missing fields are found at its end but reported at its start.
    const auto byLine = [](const SourceProblem& a, const SourceProblem& b) {
      return a.line < b.line;
    };
    // Stable, so that several errors on one line stay in the order they were found.
    std::stable_sort(out_.errors.begin(), out_.errors.end(), byLine);
    return std::move(out_);
  }

 private:
  void Error(size_t line, std::string message) {
    out_.errors.push_back({line, std::move(message)});
  }
  void Warn(size_t line, std::string message) {
    out_.warnings.push_back({line, std::move(message)});
  }

  void TakeLine(size_t number, std::string_view line) {
    if (line.empty()) {
      EndBlock();
      return;
    }
    // A comment does not close the block, so it may stand in the middle of a question.
    if (line.front() == '#') return;
    // Even a line with an unknown key opens a block, so a stray line of text on its own is also
    // reported as a question with missing fields.
    if (!block_) {
      block_.emplace();
      block_->firstLine = number;
    }
    // Only the first colon separates key from value: "Q: What does 3:1 mean?" keeps "What does 3:1
    // mean?" whole.
    const size_t colon = line.find(':');
    const std::optional<Field> field =
        colon == std::string_view::npos ? std::nullopt : FieldOfKey(line.substr(0, colon));
    if (!field) {
      Error(number, "expected \"Q:\", \"A:\" to \"D:\" or \"Answer:\"");
      return;
    }
    // The first value stays in place and the later one is dropped.
    if (block_->values[*field]) {
      std::string message = std::string(kFieldNames[*field]) + " given twice (first on line " +
                            std::to_string(block_->lines[*field]) + ")";
      if (*field == kQuestion) message += "; is the blank line before this question missing?";
      Error(number, message);
      return;
    }
    std::string reason;
    std::optional<std::string> value = Utf8ToCp437(TrimSpace(line.substr(colon + 1)), reason);
    if (!value) {
      Error(number, std::string(kFieldNames[*field]) + " " + reason);
      value = "?";  // keeps the block's other checks going
    }
    // Stored before it is checked, so a faulty value is not reported a second time as missing when
    // the block ends.
    block_->values[*field] = std::move(value);
    block_->lines[*field] = number;
    CheckValue(number, *field, *block_->values[*field]);
  }

  void CheckValue(size_t line, Field field, const std::string& value) {
    const std::string name(kFieldNames[field]);
    if (value.empty()) {
      Error(line, name + " is empty");
      return;
    }
    if (field == kRight) {
      const std::string upper = hw::Upper(value);
      if (upper.size() != 1 || upper[0] < 'A' || upper[0] > 'D') {
        Error(line,
              "right answer must be one of A, B, C, D (found \"" + Cp437ToUtf8(value) + "\")");
      }
      return;
    }
    // Lengths are those of the code page 437 value, one byte to a character. A question is limited
    // by the screen row, an answer by its field.
    const size_t limit = field == kQuestion ? kMaxQuestionLength : kAnswerWidth;
    if (value.size() > limit) {
      Error(line, TooLongMessage(name, value.size(), limit));
    } else if (field != kQuestion && value.size() == kAnswerWidth) {
      Warn(line, name + " fills all " + std::to_string(kAnswerWidth) +
                     " characters of its field and may be cut on screen");
    }
  }

  // Two equal answers leave the caller guessing which letter is meant.
  void WarnSameAnswers(const Block& block) {
    // Taking b below a visits each pair once and puts the warning on the later answer: "Mars" as A
    // and "MARS" as C warns on the line of C. Answers not given are skipped.
    for (size_t a = kAnswerA; a <= kAnswerD; ++a) {
      for (size_t b = kAnswerA; b < a; ++b) {
        if (block.values[a] && block.values[b] &&
            hw::Upper(*block.values[a]) == hw::Upper(*block.values[b])) {
          Warn(block.lines[a],
               std::string(kFieldNames[a]) + " is the same as " + std::string(kFieldNames[b]));
        }
      }
    }
  }

  void EndBlock() {
    // With no block open there is nothing to close, so several blank lines in a row do no harm.
    if (!block_) return;
    const Block block = *block_;
    // Cleared before the checks, so that the early return below also leaves the next line free to
    // start a new block.
    block_.reset();
    // A question with two answers (true or false) has neither C nor D.
    const bool twoAnswers = !block.values[kAnswerC] && !block.values[kAnswerD];
    std::string missing;
    for (size_t f = 0; f < kFieldCount; ++f) {
      // C and D may be absent only together: a block with D but no C is reported as having no
      // answer C.
      if (block.values[f] || (twoAnswers && (f == kAnswerC || f == kAnswerD))) continue;
      if (!missing.empty()) missing += ", ";
      missing += kFieldNames[f];
    }
    if (!missing.empty()) {
      Error(block.firstLine, "the question starting here has no " + missing);
      return;
    }
    // Numbers come from the records stored so far, so an incomplete block uses none up.
    const size_t number = out_.questions.size() + 1;
    // Compared for equality because later questions are still stored: number 1000 gives the error,
    // and 1001 onwards do not repeat it.
    if (number == kMaxQuestions + 1) {
      Error(block.firstLine, "question " + std::to_string(number) +
                                 ": the question file holds at most " +
                                 std::to_string(kMaxQuestions) + " questions");
    }
    const std::string& text = *block.values[kQuestion];
    // A repeat is only warned about and still becomes a record. A third copy also names the first
    // one's line, since emplace keeps the earliest entry.
    if (const auto [it, fresh] = firstLineOf_.emplace(hw::Upper(text), block.lines[kQuestion]);
        !fresh) {
      Warn(block.lines[kQuestion], "the same question as on line " + std::to_string(it->second));
    }
    const std::string right = hw::Upper(*block.values[kRight]);
    if (twoAnswers && (right == "C" || right == "D")) {
      Error(block.lines[kRight],
            "right answer " + right + " is not given: the question has " + "only answers A and B");
    }
    WarnSameAnswers(block);
    zq::QuestionRecord q;
    q.number = hw::PlainNumber(static_cast<int64_t>(number));
    q.text = *block.values[kQuestion];
    for (size_t i = 0; i < q.answers.size(); ++i) {
      // Relies on the four answers following one another in Field. A two-answer question gets
      // empty texts for C and D.
      q.answers[i] = block.values[kAnswerA + i].value_or("");
    }
    q.rightAnswer = right;
    out_.questions.push_back(std::move(q));
    // Added together with the record so that both lists share one index, which the import planner
    // uses to name the line of an existing question.
    out_.questionLines.push_back(block.lines[kQuestion]);
  }

  CompiledSource out_;
  // Set from a block's first line that is neither blank nor a comment until the block is closed.
  std::optional<Block> block_;
  std::map<std::string, size_t> firstLineOf_;  // upper-cased question -> its line
};

}  // namespace

std::string TooLongMessage(const std::string& name, size_t length, size_t limit) {
  return name + " is " + std::to_string(length) + " characters long, at most " +
         std::to_string(limit) + " fit";
}

CompiledSource CompileQuestionSource(const std::vector<std::string>& lines) {
  return Compiler().Run(lines);
}

}  // namespace zqtool
