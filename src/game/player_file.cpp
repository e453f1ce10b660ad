#include "game/player_file.hpp"

#include <cstdint>
#include <optional>

#include "game/player_record.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"

namespace zq {

namespace {

constexpr const char* kNewPlayerReserved = "1";

// Opened for the one operation (a missing file is created empty) and locked
// until it is closed.
struct LockedPlayers {
  explicit LockedPlayers(const std::string& path)
      : file(path, player_layout::kRecordSize, hw::RecordFile::Mode::kReadWrite) {
    file.LockExclusive();
  }
  hw::RecordFile file;
};

struct Found {
  uint32_t number;
  PlayerRecord record;
};

// The name is compared as the record stores it, cut to the field's width: a
// caller whose name is longer than the field finds the record saved last time
// instead of starting over with a new one at every round.
std::optional<Found> FindPlayer(const hw::RecordFile& file, const std::string& userName) {
  const std::string wanted = hw::Upper(hw::Trim(userName.substr(0, player_layout::kNameWidth)));
  const uint32_t count = file.Count();
  for (uint32_t n = 1; n <= count; ++n) {
    PlayerRecord p = DecodePlayer(file.Read(n));
    if (hw::Upper(hw::Trim(p.name)) == wanted) return Found{n, std::move(p)};
  }
  return std::nullopt;
}

int16_t RecordNumber(uint32_t n) {
  if (n > static_cast<uint32_t>(INT16_MAX)) throw hw::RuntimeError(hw::kErrOverflow);
  return static_cast<int16_t>(n);
}

}  // namespace

void LoadPlayer(TriviaState& trivia, const std::string& userName) {
  LockedPlayers players(trivia.playerFilePath);
  if (auto found = FindPlayer(players.file, userName)) {
    trivia.playerName = found->record.name;
    trivia.questionNumberText = found->record.questionNumber;
    trivia.reservedFields = found->record.reserved;
    trivia.scoreText = found->record.score;
    trivia.playerRecordNumber = RecordNumber(found->number);
    return;
  }
  trivia.playerName = userName;
  trivia.questionNumberText = "1";
  trivia.scoreText = "0";
  trivia.reservedFields.fill(kNewPlayerReserved);
  trivia.playerRecordNumber = RecordNumber(players.file.Count() + 1);
}

void SavePlayer(TriviaState& trivia, const std::string& userName, const hw::LocalTime& now) {
  PlayerRecord record;
  record.name = trivia.playerName;
  record.questionNumber = hw::PlainNumber(hw::TextToInt16(trivia.questionNumberText));
  record.reserved = trivia.reservedFields;
  record.score = hw::Trim(trivia.scoreText);
  record.date = hw::DateText(now);

  LockedPlayers players(trivia.playerFilePath);
  // The number fixed at load time may since have been taken by another node.
  auto found = FindPlayer(players.file, userName);
  const uint32_t n = found ? found->number : players.file.Count() + 1;
  trivia.playerRecordNumber = RecordNumber(n);
  players.file.Write(n, EncodePlayer(record));
}

}  // namespace zq
