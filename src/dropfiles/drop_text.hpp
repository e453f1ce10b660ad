#pragma once
// Helpers shared by the drop-file readers and writers: the format's lines read
// with whatever the BBS wrote past them, the rewrite that puts those back, and
// the small field rules several formats share.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/door_session.hpp"
#include "dropfiles/drop_files.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace hw {

// The lines of a text drop file as its reader takes them. Every conversion that
// fails names the file, the line and the value it found there ("DOOR.SYS line 46:
// 32768 does not fit"), so the sysop sees what the BBS wrote wrong.
class DropLines {
 public:
  // Exactly `count` lines of the file at s.dropFilePath (lines it lacks are empty),
  // trimmed when asked. Lines past `count` are kept, as read and however many,
  // in s.extraDropLines; s.dropLinesRead is how many of the format's lines the
  // file had; the kept lines and the line-end style start afresh. A file larger
  // than kMaxDropFileBytes is refused.
  DropLines(DoorSession& s, size_t count, bool trim);

  // What a broken file (cut short by a full disk, empty, not a drop file at all)
  // is refused by, before the call starts and so before anything is written
  // back: the first line the file lacks of the `needed` a call takes (Input Past
  // End); a caller's name line that holds nothing to show; a line that holds no
  // number where one must be (Illegal Function Call). Each names file and line.
  void Require(size_t needed) const;
  const std::string& Name(size_t index) const;
  void MustBeNumber(size_t index) const;

  // Index 0 is line 1.
  const std::string& operator[](size_t index) const { return lines_[index]; }
  const std::vector<std::string>& All() const { return lines_; }

  // A number the door works with (node, port): a value that does not fit is
  // refused with Overflow.
  int16_t Int16(size_t index) const;
  int32_t Int32(size_t index) const;
  // Held to the field's range (time left, security level); a value held goes
  // back as read unless the door changes the field.
  int16_t Clamped16(size_t index);
  int32_t Clamped32(size_t index);
  // A number the door only carries to the writer: a value too large for the
  // field goes back exactly as read.
  int16_t Carried16(size_t index);
  int32_t Carried32(size_t index);
  // The line goes back exactly as read (a value the session cannot hold).
  void KeepAsRead(size_t index) { Keep(index, std::nullopt); }
  // The port of a port line ("COM2:", "COM2" or "2"); a line that is no port
  // (see PortNumberOf) is Illegal Function Call.
  int16_t Port(size_t index) const;
  // Lines the file had empty go back empty, except the door's own lines (the
  // 1-based numbers of the lines whose fields the door changes).
  void KeepEmptyLines(std::initializer_list<size_t> doorsLines);
  // Throws RuntimeError `number` with the detail "<file> line <n>: <value> <why>".
  [[noreturn]] void Refuse(size_t index, int16_t number, std::string_view why) const;

 private:
  void Keep(size_t index, std::optional<int64_t> whileValue);
  DoorSession& s_;
  std::string name_;
  std::vector<std::string> lines_;
};

// The largest text drop file read: anything larger is no drop file.
inline constexpr uint64_t kMaxDropFileBytes = 1024 * 1024;

// The lines of the text drop file at s.dropFilePath, the size checked.
TextFile ReadDropText(const DoorSession& s);
// The file name of a drop-file path, as messages name it ("DOOR.SYS").
std::string DropFileName(std::string_view path);
// A value as an error detail shows it: control bytes as "?", at most 24 characters.
std::string ShownValue(std::string_view value);
// Whether a text starts with a number as the text-to-number rule reads one
// (blanks, an optional sign, then a digit or a point and a digit).
bool HoldsNumber(std::string_view text);
// Whether a text holds something to show: a byte other than blanks, NULs and
// control bytes.
bool HoldsText(std::string_view text);

// Writes the format's lines followed by the kept extra lines, with the line end
// the file was read with (CR LF unless every line ended in LF), the kept lines
// put back as read; the whole file is renamed into place.
void WriteFormatLines(const DoorSession& s, std::vector<std::string> lines);

// BASIC-style substring: 1-based start, at most len characters; a start past
// the end gives an empty text.
std::string Mid(std::string_view text, size_t start, size_t len = std::string_view::npos);
std::string Right(std::string_view text, size_t len);
// The port number of a port line such as "COM2:": the value of the digits after
// its first three letters ("COM", any case; a colon or anything else may follow
// them); a line of digits alone ("2", as WWIV writes it) is the number; "LOCAL"
// is port 0. Any other line is RuntimeError 5 (Illegal Function Call): a line
// that is no port is no local session either.
int16_t PortNumberOf(std::string_view portLine);
// True when COMn is a port the door takes a call on: 1 to 15, or any higher one
// that HATCHWORK_COMn maps to a line. Elsewhere the file tells of a local logon.
bool IsCallPort(int16_t port);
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
