#pragma once
// The game log ZQKWZ.LOG: one three-line entry per session.
#include <string>
#include <vector>

#include "platform/clock.hpp"

namespace zq {

inline constexpr const char* kSessionLogName = "ZQKWZ.LOG";

// "/\/\.../" of 77 characters.
std::string LogSeparator();
// Name, date and time in print zones of 14 columns; an item ending exactly at a
// zone boundary is followed by a whole zone of blanks.
std::string LogEntryLine(const std::string& userName, const std::string& date,
                         const std::string& time);
// The three lines of an entry: separator, the zoned line (the name as written
// for others: NameForOthers), separator.
std::vector<std::string> LogEntry(const std::string& userName, const hw::LocalTime& now);
// Appends the entry in one write (creating the log).
void AppendSessionLog(const std::string& userName, const hw::LocalTime& now);

}  // namespace zq
