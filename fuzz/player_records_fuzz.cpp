// The player file PLAYERS.DAT made of the fuzz input, and a caller's name.
// Every record decodes into fields that encode back to its own bytes; a caller
// saved is found again at the record the save used, with the score saved, and
// no other record changes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "game/player_file.hpp"
#include "game/player_record.hpp"
#include "game/trivia_state.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"

namespace {

using zq::player_layout::kRecordSize;

void CheckRoundTrip(std::string_view bytes) {
  std::string expected(bytes.substr(0, kRecordSize));
  expected.resize(kRecordSize, ' ');
  hwfuzz::Check(zq::EncodePlayer(zq::DecodePlayer(bytes)) == expected,
                "a player record did not encode back to its bytes");
}

// Load, a round's score, save, load again.
void Call(const std::string& userName, const std::string& before) {
  zq::TriviaState trivia;
  trivia.playerFilePath = "PLAYERS.DAT";
  zq::LoadPlayer(trivia, userName);
  trivia.scoreText = "123";
  zq::SavePlayer(trivia, userName, {1993, 11, 2, 10, 20, 0, 0});
  const uint32_t saved = trivia.playerRecordNumber;

  zq::TriviaState again;
  again.playerFilePath = "PLAYERS.DAT";
  zq::LoadPlayer(again, userName);
  hwfuzz::Check(again.playerRecordNumber == saved, "the saved caller is found at another record");
  hwfuzz::Check(hw::Trim(again.scoreText) == "123", "the saved score did not come back");

  const std::string after = hw::ReadWholeFile("PLAYERS.DAT");
  const size_t savedAt = (static_cast<size_t>(saved) - 1) * kRecordSize;
  hwfuzz::Check(after.size() >= savedAt + kRecordSize, "the saved record is not in the file");
  hwfuzz::Check(after.compare(0, savedAt, before, 0, savedAt) == 0,
                "a record before the saved one changed");
  if (savedAt + kRecordSize < before.size()) {
    hwfuzz::Check(
        after.compare(savedAt + kRecordSize, std::string::npos, before, savedAt + kRecordSize) == 0,
        "a record after the saved one changed");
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
  // Names run past the record's 30 bytes: a longer one is cut as the round
  // cuts it (fuzz/findings/player_records/name-over-30-bytes).
  constexpr size_t kLongestName = 39;
  const std::string userName(in.Take(in.Byte() % (kLongestName + 1)));
  const std::string_view file = in.Rest();

  for (size_t at = 0; at < file.size(); at += kRecordSize) CheckRoundTrip(file.substr(at));

  scratch.Clear();
  scratch.Write("PLAYERS.DAT", file);
  try {
    Call(userName, std::string(file));
  } catch (const hw::RuntimeError&) {
    // A question number beyond 16 bits is the door's Overflow error.
  }
  return 0;
}
