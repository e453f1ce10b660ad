#pragma once
// Helpers shared by the drop-file readers and writers: the format's lines read
// with whatever the BBS wrote past them, the rewrite that puts those back, and
// the small field rules several formats share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/door_session.hpp"
#include "dropfiles/drop_files.hpp"
#include "platform/errors.hpp"

namespace hw {

// Exactly `count` lines of the drop file at s.dropFilePath (lines the file lacks
// are empty), trimmed when asked. Lines past `count` are kept, as read, in
// s.extraDropLines; s.dropLinesRead is how many of the format's lines the file had.
std::vector<std::string> ReadFormatLines(DoorSession& s, size_t count, bool trim);
// Writes the format's lines followed by the kept extra lines (CR LF, whole file
// renamed into place).
void WriteFormatLines(const DoorSession& s, std::vector<std::string> lines);

// BASIC-style substring: 1-based start, at most len characters; a start past
// the end gives an empty text.
std::string Mid(std::string_view text, size_t start, size_t len = std::string_view::npos);
std::string Right(std::string_view text, size_t len);
// The port number of a port line such as "COM2:": the value of the text after
// its first three characters. A line shorter than three characters is
// RuntimeError 5 (Illegal Function Call).
int16_t PortNumberOf(std::string_view portLine);
// Minute of the day of an "hh:mm" text: first two characters x 60 + last two.
int16_t MinuteOfText(std::string_view hhmm);
// The logon line of CALLINFO.BBS and USERINFO.DAT ("hh:mm" and more): kept
// whole for the rewrite, its first five characters the logon time.
void TakeLogonLine(DoorSession& s, const std::string& line);
// Sets logonTime and logonMinute to the time of ctx.now.
void LogonAtNow(DoorSession& s, const DropContext& ctx);
// "mm-dd-yy" of ctx.now.
std::string TodayMmDdYy(const DropContext& ctx);
// "Y" / "N".
inline std::string YesNo(bool flag) { return flag ? "Y" : "N"; }
// The stored form of a byte field; a value outside 0..255 is RuntimeError 5.
uint8_t ByteValue(int32_t value);

// Runs body; a RuntimeError without a line tag gets `tag`, so the error report
// names the reader that met it.
template <class Body>
void WithLineTag(int16_t tag, Body&& body) {
  try {
    body();
  } catch (RuntimeError& e) {
    if (e.lineTag == 0) e.lineTag = tag;
    throw;
  }
}

}  // namespace hw
