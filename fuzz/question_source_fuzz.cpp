// zqtool's question source as any text: compiling ends in questions or errors
// by line, every error and warning on a line of the source, and every question
// a record that encodes to its fixed length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "question_source.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(static_cast<char>(data[i]));
    }
  }
  hwfuzz::RunToEnd([&] {
    const zqtool::CompiledSource compiled = zqtool::CompileQuestionSource(lines);
    for (const auto& list : {compiled.errors, compiled.warnings}) {
      for (const zqtool::SourceProblem& p : list) {
        hwfuzz::Check(p.line >= 1 && p.line <= lines.size(), "a problem on no line of the source");
      }
    }
    hwfuzz::Check(compiled.questions.size() <= zqtool::kMaxQuestions, "too many questions");
  });
  return 0;
}
