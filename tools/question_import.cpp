/*
 * Turns questions read from an import file into blocks of question source, and reports those it
 * leaves out. Each question is converted to code page 437 and checked field by field, compared
 * with the questions seen so far, held against the room left in the file, and only then written
 * out as text. One planner carries the running count, the texts already seen and the current
 * category through the whole run, so the order of the questions decides which of two repeats is
 * kept and which ones still find room.
 */
#include "question_import.hpp"

#include <map>
#include <optional>

#include "file_problem.hpp"
#include "platform/numbers.hpp"
#include "text_encoding.hpp"

namespace zqtool {
namespace {

using zq::question_layout::kAnswerWidth;

constexpr const char* kAnswerKeys[] = {"A", "B", "C", "D"};

// The answers keep the order of the imported question, so its index of the right answer holds here
// too.
struct Converted {
  std::string text;  // CP437
  std::vector<std::string> answers;
};

class Planner {
 public:
  // Existing questions are entered under the same trimmed, upper-cased code page 437 text that
  // Convert looks up. The first of several equal ones keeps its place, as emplace leaves an
  // existing key alone.
  Planner(const CompiledSource& existing, const std::string& newline)
      : newline_(newline), count_(existing.questions.size()) {
    for (size_t i = 0; i < existing.questions.size(); ++i) {
      firstPlaceOf_.emplace(hw::Upper(hw::Trim(existing.questions[i].text)),
                            "line " + std::to_string(existing.questionLines[i]) + " of the source");
    }
  }

  // Good for one call per planner, as the result is moved out at the end.
  ImportPlan Run(const ImportReading& reading, const std::string& fromName) {
    out_.errors = reading.errors;
    out_.warnings = reading.warnings;
    out_.firstNumber = count_ + 1;
    size_t refusedForRoom = 0;
    std::string firstRefusedPlace;
    for (const ImportedQuestion& q : reading.questions) {
      // Converting comes before the check for room, so a faulty or repeated question is reported
      // for its own reason and not counted among those that found no room.
      std::optional<Converted> c = Convert(q);
      if (!c) continue;
      // With 997 questions in the source, two more are taken (997 + 0 and 997 + 1 are below 999)
      // and the third is refused.
      if (count_ + out_.count >= kMaxQuestions) {
        if (refusedForRoom++ == 0) firstRefusedPlace = q.place;
        continue;
      }
      Append(q, *c);
    }
    if (refusedForRoom > 0) {
      out_.errors.push_back(
          {firstRefusedPlace, Counted(refusedForRoom, "question", "questions") +
                                  " from here on not imported: the question file holds at most " +
                                  std::to_string(kMaxQuestions)});
    }
    // The heading is added last because it is wanted only when something was imported; otherwise
    // the text stays empty.
    if (out_.count > 0) out_.text = newline_ + "# Imported from " + fromName + newline_ + out_.text;
    return std::move(out_);
  }

 private:
  void Warn(const std::string& place, std::string message) {
    out_.warnings.push_back({place, std::move(message)});
  }
  void Refuse(const std::string& place, const std::string& message) {
    out_.errors.push_back({place, message + "; not imported"});
  }

  // A field in code page 437 that fits its width, or nullopt with the reason.
  std::optional<std::string> Field(const std::string& place, const std::string& name,
                                   const std::string& utf8, size_t width) {
    std::vector<std::string> replaced;
    const std::optional<std::string> cp437 = Utf8ToCp437Closest(utf8, replaced);
    if (!cp437) {
      Refuse(place, name + " is not valid UTF-8");
      return std::nullopt;
    }
    if (!replaced.empty()) {
      std::string list;
      for (const std::string& r : replaced) list += (list.empty() ? "" : ", ") + r;
      Warn(place, name + ": characters code page 437 lacks: " + list);
    }
    // Trimmed and measured after the conversion, since the width counts code page 437 bytes and a
    // UTF-8 character may take several.
    std::string value = hw::Trim(*cp437);
    if (value.empty()) {
      Refuse(place, name + " is empty");
      return std::nullopt;
    }
    if (value.size() > width) {
      Refuse(place, TooLongMessage(name, value.size(), width));
      return std::nullopt;
    }
    if (width == kAnswerWidth && value.size() == width) {
      Warn(place, name + " fills all " + std::to_string(width) +
                      " characters of its field and may be cut on screen");
    }
    return value;
  }

  std::optional<Converted> Convert(const ImportedQuestion& q) {
    Converted c;
    std::optional<std::string> text = Field(q.place, "question", q.text, kMaxQuestionLength);
    bool fits = text.has_value();
    for (size_t i = 0; i < q.answers.size(); ++i) {
      std::optional<std::string> answer =
          Field(q.place, std::string("answer ") + kAnswerKeys[i], q.answers[i], kAnswerWidth);
      fits = fits && answer;
      c.answers.push_back(answer.value_or(""));
    }
    if (!fits) return std::nullopt;
    c.text = *text;
    // Reached only when all fields fit, so a refused question does not make a later correct copy
    // count as a repeat.
    const auto [it, fresh] = firstPlaceOf_.emplace(hw::Upper(c.text), q.place);
    if (!fresh) {
      Warn(q.place, "the same question as " + it->second + "; not imported");
      return std::nullopt;
    }
    return c;
  }

  void Line(const std::string& key, const std::string& cp437) {
    out_.text += key + ": " + Cp437ToUtf8(cp437) + newline_;
  }

  void Append(const ImportedQuestion& q, const Converted& c) {
    // A heading is written only when the category changes. As category_ starts empty, a set
    // without categories gets none.
    if (q.category != category_) {
      category_ = q.category;
      std::vector<std::string> ignored;
      out_.text += newline_ + "# " +
                   Cp437ToUtf8(hw::Trim(Utf8ToCp437Closest(category_, ignored).value_or("")));
      out_.text += newline_;
    }
    // The blank line ends the block before, which is how the compiler tells questions apart.
    out_.text += newline_;
    Line("Q", c.text);
    for (size_t i = 0; i < c.answers.size(); ++i) Line(kAnswerKeys[i], c.answers[i]);
    // The index becomes a letter: 1 gives "Answer: B". It must be below the number of answers,
    // which is not checked here.
    Line("Answer", kAnswerKeys[q.right]);
    ++out_.count;
  }

  std::string newline_;
  size_t count_;
  std::string category_;
  std::map<std::string, std::string> firstPlaceOf_;  // upper-cased question -> its place
  ImportPlan out_;
};

}  // namespace

ImportPlan PlanImport(const ImportReading& reading, const CompiledSource& existing,
                      const std::string& newline, const std::string& fromName) {
  return Planner(existing, newline).Run(reading, fromName);
}

}  // namespace zqtool
