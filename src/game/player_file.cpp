#include "game/player_file.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/player_record.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"

namespace zq {

namespace {

using player_layout::kNameOffset;
using player_layout::kNameWidth;
using player_layout::kRecordSize;

constexpr const char* kNewPlayerReserved = "1";
// Records read at once while looking for a name: 64 KiB, so a million records
// take about a thousand reads.
constexpr uint32_t kScanBlockRecords = 1024;

hw::RecordFile OpenPlayers(const std::string& path) {
  return hw::RecordFile(path, kRecordSize, hw::RecordFile::Mode::kReadWrite);
}

// The name is compared as the record stores it, cut to the field's width: a
// caller whose name is longer than the field finds the record saved last time
// instead of starting over with a new one at every round.
std::string WantedName(const std::string& userName) {
  return hw::Upper(hw::Trim(userName.substr(0, kNameWidth)));
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether a record's name field, trimmed of blanks and upper-cased, is wanted;
// compared where the bytes lie.
bool HoldsName(std::string_view record, std::string_view wanted) {
  std::string_view name = record.substr(kNameOffset, kNameWidth);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.size() != wanted.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (UpperAscii(name[i]) != wanted[i]) return false;
  }
  return true;
}

struct Found {
  uint32_t number;
  PlayerRecord record;
};

// The first record from record `from` on holding the name, read block by block.
std::optional<Found> FindPlayer(const hw::RecordFile& file, std::string_view wanted,
                                uint32_t from = 1) {
  std::vector<char> block(size_t{kScanBlockRecords} * kRecordSize);
  const uint32_t count = file.Count();
  for (uint32_t first = from; first <= count;) {
    const uint32_t got = file.ReadRecords(first, kScanBlockRecords, block.data());
    for (uint32_t i = 0; i < got && first + i <= count; ++i) {
      const std::string_view record(block.data() + size_t{i} * kRecordSize, kRecordSize);
      if (HoldsName(record, wanted)) return Found{first + i, DecodePlayer(record)};
    }
    if (got < kScanBlockRecords) break;
    first += got;
  }
  return std::nullopt;
}

// Record n when it (still) holds the name.
std::optional<Found> PlayerAt(const hw::RecordFile& file, uint32_t n, std::string_view wanted) {
  if (n == 0 || n > file.Count()) return std::nullopt;
  const std::string record = file.Read(n);
  if (!HoldsName(record, wanted)) return std::nullopt;
  return Found{n, DecodePlayer(record)};
}

PlayerFileMark MarkOf(const hw::RecordFile& file) {
  struct stat st {};
  if (fstat(file.Fd(), &st) != 0) return {};
  return {.newPlayer = true,
          .device = static_cast<uint64_t>(st.st_dev),
          .inode = static_cast<uint64_t>(st.st_ino),
          .records = file.Count()};
}

// The caller's record now, under the file's lock: the one found (or taken) last
// time when it still holds the name, else found again. A player new at load is
// looked for only in the records added since, unless the file was replaced or
// cut (every save writes its own record or appends one).
std::optional<Found> FindAgain(const hw::RecordFile& file, const TriviaState& trivia,
                               std::string_view wanted) {
  if (auto found = PlayerAt(file, trivia.playerRecordNumber, wanted)) return found;
  const PlayerFileMark& then = trivia.playerFileAtLoad;
  const PlayerFileMark now = MarkOf(file);
  const bool sameFile = then.newPlayer && now.newPlayer && then.device == now.device &&
                        then.inode == now.inode && now.records >= then.records;
  return FindPlayer(file, wanted, sameFile ? then.records + 1 : 1);
}

uint32_t NewRecordNumber(const hw::RecordFile& file) {
  const uint32_t count = file.Count();
  if (count == UINT32_MAX) {
    throw hw::RuntimeError(hw::kErrOverflow, 0, file.Path() + ": no record number left");
  }
  return count + 1;
}

int16_t Saturated(int64_t score) {
  if (score > kMaxScore) return kMaxScore;
  if (score < kMinScore) return kMinScore;
  return static_cast<int16_t>(score);
}

bool FitsScore(std::string_view scoreText) {
  try {
    hw::TextToInt16(scoreText);
    return true;
  } catch (const hw::RuntimeError&) {
    return false;
  }
}

// The score the round counts from and shows: as stored, unless it lies beyond
// the limit it counts as.
void ShowScore(TriviaState& trivia, const std::string& stored) {
  trivia.loadedScore = ScoreValue(stored);
  trivia.scoreText = FitsScore(stored) ? stored : hw::PlainNumber(trivia.loadedScore);
}

}  // namespace

int16_t ScoreValue(std::string_view scoreText) {
  try {
    return Saturated(hw::TextToInt32(scoreText));
  } catch (const hw::RuntimeError&) {
    return hw::TrimLeft(scoreText).starts_with('-') ? kMinScore : kMaxScore;
  }
}

void LoadPlayer(TriviaState& trivia, const std::string& userName) {
  const hw::RecordFile file = OpenPlayers(trivia.playerFilePath);
  if (auto found = FindPlayer(file, WantedName(userName))) {
    const PlayerRecord& p = found->record;
    trivia.playerName = p.name;
    trivia.questionNumberText = p.questionNumber;
    trivia.reservedFields = p.reserved;
    ShowScore(trivia, p.score);
    trivia.playerRecordNumber = found->number;
    trivia.playerFileAtLoad = {};
    return;
  }
  trivia.playerName = userName;
  trivia.questionNumberText = "1";
  trivia.scoreText = "0";
  trivia.loadedScore = 0;
  trivia.reservedFields.fill(kNewPlayerReserved);
  trivia.playerRecordNumber = NewRecordNumber(file);
  trivia.playerFileAtLoad = MarkOf(file);
}

void SavePlayer(TriviaState& trivia, const std::string& userName, const hw::LocalTime& now) {
  const std::string wanted = WantedName(userName);
  const int32_t gain = int32_t{ScoreValue(trivia.scoreText)} - trivia.loadedScore;
  PlayerRecord record;
  record.name = trivia.playerName;
  record.questionNumber = hw::PlainNumber(hw::TextToInt16(trivia.questionNumberText));
  record.reserved = trivia.reservedFields;
  record.date = hw::DateText(now);

  hw::RecordFile file = OpenPlayers(trivia.playerFilePath);
  file.LockExclusive();  // released when the file is closed
  // The record found at load may since have moved (the file was reset and
  // refilled) or, for a new player, been taken by another node.
  const std::optional<Found> found = FindAgain(file, trivia, wanted);
  if (found) {
    record.name = found->record.name;
    record.reserved = found->record.reserved;
  }
  // A stored score the round did not change goes back as it stands, also one
  // beyond what the round can count to.
  record.score =
      found && gain == 0
          ? hw::Trim(found->record.score)
          : hw::PlainNumber(Saturated(int64_t{found ? ScoreValue(found->record.score) : 0} + gain));
  const uint32_t n = found ? found->number : NewRecordNumber(file);
  file.Write(n, EncodePlayer(record));

  trivia.playerRecordNumber = n;
  trivia.playerFileAtLoad = {};
  ShowScore(trivia, record.score);
}

std::optional<int32_t> ScoreForTopTen(const TriviaState& trivia, const std::string& userName) {
  if (trivia.scoreText.empty()) return std::nullopt;
  const int32_t unsaved = int32_t{ScoreValue(trivia.scoreText)} - trivia.loadedScore;
  hw::RecordFile file = OpenPlayers(trivia.playerFilePath);
  file.LockExclusive();  // a save's write is never seen half done
  const std::optional<Found> found = FindAgain(file, trivia, WantedName(userName));
  if (!found) return hw::TextToInt32Clamped(trivia.scoreText);
  const int64_t score = int64_t{hw::TextToInt32Clamped(found->record.score)} + unsaved;
  return static_cast<int32_t>(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX));
}

}  // namespace zq
