// The question file ZQ.DAT made of the fuzz input. Every record decodes into
// fields that encode back to its own bytes; the search for the current and the
// next question ends, and a question the advance found is found again by its
// number.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "game/question_file.hpp"
#include "game/question_record.hpp"
#include "game/trivia_state.hpp"
#include "platform/errors.hpp"

namespace {

using zq::question_layout::kRecordSize;

void CheckRoundTrip(std::string_view bytes) {
  std::string expected(bytes.substr(0, kRecordSize));
  expected.resize(kRecordSize, ' ');
  hwfuzz::Check(zq::EncodeQuestion(zq::DecodeQuestion(bytes)) == expected,
                "a question record did not encode back to its bytes");
}

void Search(zq::TriviaState& trivia) {
  zq::LoadCurrentQuestion(trivia);
  // Three advances pass the end of a small file and start again at 1.
  for (int i = 0; i < 3; ++i) {
    if (!zq::AdvanceQuestion(trivia)) {
      hwfuzz::Check(trivia.questionNumberText == "1",
                    "a failed advance left another number than 1");
      return;
    }
    const std::string found = trivia.questionNumberField;
    hwfuzz::Check(zq::LoadCurrentQuestion(trivia), "an advanced-to question is not found again");
    hwfuzz::Check(trivia.questionNumberField == found, "the number found again differs");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hwfuzz::Scratch::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const hwfuzz::Scratch& scratch = hwfuzz::Scratch::Get();
  hwfuzz::Input in(data, size);
  zq::TriviaState trivia;
  trivia.questionFilePath = "ZQ.DAT";
  trivia.questionNumberText = std::string(in.Take(in.Byte() % 8));
  const std::string_view file = in.Rest();

  for (size_t at = 0; at < file.size(); at += kRecordSize) CheckRoundTrip(file.substr(at));

  scratch.Clear();
  scratch.Write("ZQ.DAT", file);
  try {
    Search(trivia);
  } catch (const hw::RuntimeError&) {
    // A number field beyond 16 bits is the door's Overflow error.
  }
  return 0;
}
