// zqtool's import of a CSV or JSON question set as any bytes: the first byte
// picks the format and whether a source already holds questions, the next four
// the answer-order seed, the rest is the file. The questions read are planned
// against the source and, as zqtool import does, appended to the source in
// the scratch folder. The source written must compile without errors and hold
// every question planned; the HTML references of the file decode on their own
// too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "html_entities.hpp"
#include "platform/files.hpp"
#include "question_import.hpp"
#include "question_source.hpp"

namespace {

constexpr const char* kSource = "QUESTION.TXT";

// A source of two questions as a sysop keeps one (CR LF when so chosen).
std::string ExistingSource(const std::string& newline) {
  std::string text;
  for (const char* line :
       {"# ZQ Trivia question source", "", "Q: What is the capital of France?", "A: Paris",
        "B: Lyon", "C: Nice", "D: Lille", "Answer: A", "", "Q: How many legs has a spider?",
        "A: Six", "B: Eight", "C: Ten", "D: Twelve", "Answer: B"}) {
    text.append(line).append(newline);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const hwfuzz::Scratch& scratch = hwfuzz::Scratch::Get();
  scratch.Clear();
  hwfuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  uint32_t seed = 0;
  for (int i = 0; i < 4; ++i) seed = seed << 8 | in.Byte();
  const std::string_view file = in.Rest();

  std::vector<std::string> unknown;
  (void)zqtool::DecodeHtmlEntities(file, unknown);

  const std::string newline = (mode & 4) != 0 ? "\r\n" : "\n";
  std::string old = (mode & 2) != 0 ? ExistingSource(newline) : std::string();
  zqtool::CompiledSource existing;
  if (!old.empty()) {
    scratch.Write(kSource, old);
    existing = zqtool::CompileQuestionSource(hw::ReadTextLines(kSource));
    hwfuzz::Check(existing.errors.empty(), "the fixed source does not compile");
  }
  zqtool::ImportReading reading;
  try {
    reading =
        (mode & 1) != 0 ? zqtool::ReadJsonQuestions(file, seed) : zqtool::ReadCsvQuestions(file);
  } catch (const zqtool::ImportFormatError&) {
    return 0;
  }
  const zqtool::ImportPlan plan = zqtool::PlanImport(reading, existing, newline, "import.csv");
  hwfuzz::Check(plan.count <= reading.questions.size(), "more questions planned than read");
  if (plan.count == 0) return 0;
  hwfuzz::Check(plan.firstNumber == existing.questions.size() + 1,
                "the first new question does not follow the old ones");
  if (old.empty()) old = "# ZQ Trivia question source" + newline;
  hw::WriteFileAtomic(kSource, old + plan.text);

  const zqtool::CompiledSource written = zqtool::CompileQuestionSource(hw::ReadTextLines(kSource));
  if (!written.errors.empty()) {
    std::fprintf(stderr, "line %zu: %s\n", written.errors.front().line,
                 written.errors.front().message.c_str());
    hwfuzz::Fail("the source written by the import does not compile");
  }
  hwfuzz::Check(written.questions.size() == existing.questions.size() + plan.count,
                "the source written does not hold every question planned");
  return 0;
}
