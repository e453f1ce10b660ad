#include "game/question_file.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/question_record.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"

namespace zq {

namespace {

// Opened at every call and closed on return; nothing is cached, so an edited file
// is picked up at once. A missing file is created empty, as a random-access open
// does, and then holds no record.
std::unique_ptr<hw::RecordFile> OpenQuestions(const TriviaState& trivia) {
  const auto mode = hw::FileLength(trivia.questionFilePath) ? hw::RecordFile::Mode::kRead
                                                            : hw::RecordFile::Mode::kReadWrite;
  return std::make_unique<hw::RecordFile>(trivia.questionFilePath, question_layout::kRecordSize,
                                          mode);
}

// The first record in file order whose trimmed number field satisfies match.
std::optional<QuestionRecord> FindQuestion(const hw::RecordFile& file,
                                           const std::function<bool(const std::string&)>& match) {
  const uint32_t count = file.Count();
  for (uint32_t n = 1; n <= count; ++n) {
    QuestionRecord q = DecodeQuestion(file.Read(n));
    if (match(hw::Trim(q.number))) return q;
  }
  return std::nullopt;
}

void TakeQuestion(TriviaState& trivia, const QuestionRecord& q) {
  trivia.questionNumberField = q.number;
  trivia.questionText = q.text;
  trivia.answerTexts = q.answers;
  trivia.rightAnswer = q.rightAnswer;
}

}  // namespace

bool HasQuestions(const TriviaState& trivia) { return OpenQuestions(trivia)->Count() > 0; }

bool LoadCurrentQuestion(TriviaState& trivia) {
  const std::string wanted = hw::Upper(hw::Trim(trivia.questionNumberText));
  auto q = FindQuestion(*OpenQuestions(trivia),
                        [&](const std::string& number) { return hw::Upper(number) == wanted; });
  if (q) TakeQuestion(trivia, *q);
  return q.has_value();
}

bool AdvanceQuestion(TriviaState& trivia) {
  // The next number first; when it has no record, once more from 0, which looks
  // for question 1. Without a question 1 the search would never end.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) trivia.questionNumberText = "0";
    const auto file = OpenQuestions(trivia);
    if (file->Count() == 0) break;
    const int32_t k = int32_t{hw::TextToInt16(trivia.questionNumberText)} + 1;
    trivia.questionNumberText = hw::LeadingBlankNumber(k);
    const std::string wanted = hw::PlainNumber(k);
    auto q = FindQuestion(*file, [&](const std::string& number) { return number == wanted; });
    if (q) {
      TakeQuestion(trivia, *q);
      return true;
    }
  }
  trivia.questionNumberText = "1";
  return false;
}

}  // namespace zq
