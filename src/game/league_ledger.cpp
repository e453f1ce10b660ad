/*
 * Writes a finished round as one tab-separated line into the ledger of the joined league.
 * RecordLeagueRound looks the folder up afresh through the link file, builds the line with the
 * time and a new id, then appends it under a lock. A failure on that way becomes a line in the
 * error file, or in the system log when that file cannot be written either.
 */
#include "game/league_ledger.hpp"

#include <sys/random.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <exception>

#include "platform/files.hpp"
#include "platform/name_for_others.hpp"
#include "platform/numbers.hpp"
#include "platform/system_log.hpp"

namespace zq {

namespace {

std::string UtcText(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  gmtime_r(&t, &tm);
  // A text such as 2031-05-06T07:08:09Z takes 20 characters and its terminator.
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

void NoteFailure(const std::string& what) noexcept {
  const std::string line = UtcText(time(nullptr)) + " league ledger not written: " + what;
  try {
    hw::AppendLine(kLeagueErrorFile, line);
  } catch (...) {
    hw::SendToSystemLog("zqtrivia", line);
  }
}

}  // namespace

std::string JoinedLeagueFolder() noexcept {
  try {
    return LeagueFolderNamedBy(kLeagueLinkFile);
  } catch (...) {
    return {};
  }
}

std::string LedgerLine(const LeagueRound& round, int64_t utcSeconds, const std::string& roundId) {
  // Control bytes (a tab among them) cannot reach the ledger, so a name never
  // adds a field or a line.
  return UtcText(utcSeconds) + '\t' + hw::Trim(hw::NameForOthers(round.playerName)) + '\t' +
         std::to_string(round.points) + '\t' + std::to_string(round.answered) + '\t' +
         std::to_string(round.node) + '\t' + roundId;
}

std::string NewRoundId() {
  unsigned char bytes[8] = {};
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // Never blocks a call: time and process make a round id unique enough on one board.
    const uint64_t v = static_cast<uint64_t>(time(nullptr)) << 20 ^ static_cast<uint64_t>(getpid());
    // Replaces all eight bytes, also after a short read; byte 0 gets the lowest 8 bits of v.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
  }
  // 16 digits and a terminator. Each pass also writes a zero that the next one overwrites: byte 3
  // fills places 6 and 7, its zero lands on 8.
  char text[17];
  for (int i = 0; i < 8; ++i) snprintf(text + 2 * i, 3, "%02x", bytes[i]);
  return text;
}

void RecordLeagueRound(const LeagueRound& round) noexcept {
  if (round.answered <= 0) return;
  try {
    const std::string folder = LeagueFolderNamedBy(kLeagueLinkFile);
    if (folder.empty()) return;
    const std::string path = folder + "/" + kLedgerFileName;
    const std::string line = LedgerLine(round, time(nullptr), NewRoundId());
    hw::FileLock lock(path);
    hw::AppendLine(path, line);
  } catch (const std::exception& e) {
    NoteFailure(e.what());
  } catch (...) {
    NoteFailure("unknown failure");
  }
}

}  // namespace zq
