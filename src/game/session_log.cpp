#include "game/session_log.hpp"

#include "platform/files.hpp"
#include "platform/name_for_others.hpp"

namespace zq {

namespace {

constexpr size_t kSeparatorLength = 77;
constexpr size_t kZoneWidth = 14;

// Moves to the start of the next print zone; a zone always advances.
void NextZone(std::string& line) { line.append(kZoneWidth - line.size() % kZoneWidth, ' '); }

}  // namespace

std::string LogSeparator() {
  std::string s;
  for (size_t i = 0; i < kSeparatorLength; ++i) s += (i % 2 == 0) ? '/' : '\\';
  return s;
}

std::string LogEntryLine(const std::string& userName, const std::string& date,
                         const std::string& time) {
  std::string line = userName;
  NextZone(line);
  line += date;
  NextZone(line);
  line += time;
  return line;
}

std::vector<std::string> LogEntry(const std::string& userName, const hw::LocalTime& now) {
  // The sysop reads the log in a terminal: the name must not be able to drive it.
  return {LogSeparator(),
          LogEntryLine(hw::NameForOthers(userName), hw::DateText(now), hw::TimeText(now)),
          LogSeparator()};
}

void AppendSessionLog(const std::string& userName, const hw::LocalTime& now) {
  // One append for the whole entry, so that entries of nodes starting at the
  // same moment never interleave.
  std::string entry;
  for (const std::string& line : LogEntry(userName, now)) {
    if (!entry.empty()) entry += "\r\n";
    entry += line;
  }
  hw::AppendLine(kSessionLogName, entry);
}

}  // namespace zq
