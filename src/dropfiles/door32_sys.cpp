// DOOR32.SYS: the 11-line drop file of native doors on Linux BBSes; read only.
// Its first two lines name the caller's line: a serial port, an inherited
// socket or terminal, or the door's standard input and output.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dropfiles/drop_files.hpp"
#include "dropfiles/drop_text.hpp"
#include "platform/env_settings.hpp"
#include "platform/inherited_fds.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

constexpr int16_t kDoor32Tag = 60;
constexpr size_t kDoor32Lines = 11;
constexpr int16_t kLineLocal = 0, kLineSerial = 1, kLineTelnet = 2;
constexpr int16_t kMaxComPort = 15;

// What a descriptor the door was handed is. One the door opened itself under
// that number (its own terminal, say) was never handed.
enum class Handle { kNotOpen, kNotGiven, kCallLine, kOther };

Handle KindOfHandle(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno == EBADF ? Handle::kNotOpen : Handle::kOther;
  if (!WasInherited(fd)) return Handle::kNotGiven;
  return isatty(fd) || S_ISSOCK(st.st_mode) ? Handle::kCallLine : Handle::kOther;
}

// Standard input and output can carry a call: terminals, sockets, pipes that
// the door was started with.
bool StdioIsALine() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !WasInherited(fd)) return false;
    if (!isatty(fd) && !S_ISSOCK(st.st_mode) && !S_ISFIFO(st.st_mode)) return false;
  }
  return true;
}

bool PortOverridden(int16_t port) { return ComPortSetting(port) != nullptr; }

void GoLocal(DoorSession& s) {
  s.baudText = "LOCAL";
  s.localMode = true;
  s.comPort = 0;
}

// Outside the call the handles are the BBS's process's: the line they name,
// and what the door does with it, said for the sysop.
void ReportLine(DoorSession& s, int16_t type, int32_t handle, std::string& report) {
  const std::string named = "line 1 comm type " + std::to_string(type) + ", line 2 handle " +
                            std::to_string(handle) + ": ";
  if (type == kLineSerial) {
    report = named + "the serial port " + s.comPortText + ", the device " +
             ComPortSettingName(s.comPort) + " names, else /dev/ttyS" +
             std::to_string(s.comPort - 1);
  } else if (const char* setting = ComPortSetting(s.comPort)) {
    report = named + ComPortSettingName(s.comPort) + "=" + setting +
             " here, so the door takes that line and not the handle";
  } else if (type == kLineLocal || handle == 0 || handle == -1) {
    s.callerLine = "stdio";
    report = named + "the door's standard input/output, which the BBS connects to the caller; " +
             (type == kLineLocal ? "where they carry no call (no terminal, socket or pipe) the "
                                   "door runs a local session"
                                 : "where they carry no call (no terminal, socket or pipe) the "
                                   "door stops with Device unavailable");
  } else {
    s.callerLine = "fd:" + std::to_string(handle);
    report = named + "descriptor " + std::to_string(handle) +
             ", the connection the BBS hands the door open; a door without that descriptor "
             "open (or where it is no socket or terminal) stops with Device unavailable";
  }
}

// Lines 1 and 2: the comm type and the handle. Writers differ in how they say
// "standard input/output": 0/-1 (Synchronet), 2/0 (Mystic on Unix), 2/-1.
void TakeLine(DoorSession& s, DropLines& l, std::string* report) {
  const int16_t type = l.Int16(0);
  const int32_t handle = l.Int32(1);
  s.comPort = 1;
  if (type == kLineSerial) {
    // The handle of a serial line is its port where it is one (1 to 15).
    if (handle >= 1 && handle <= kMaxComPort) s.comPort = static_cast<int16_t>(handle);
    s.comPortText = "COM" + std::to_string(s.comPort);
    if (report) ReportLine(s, type, handle, *report);
    return;
  }
  if (type != kLineLocal && type != kLineTelnet) {
    l.Refuse(0, kErrIllegalFunctionCall, "is no comm type");
  }
  s.comPortText = "COM1";
  if (report) return ReportLine(s, type, handle, *report);
  // HATCHWORK_COM1 still says which line the door takes.
  if (PortOverridden(s.comPort)) return;
  if (type == kLineLocal || handle == 0 || handle == -1) {
    if (StdioIsALine()) {
      s.callerLine = "stdio";
    } else if (type == kLineLocal) {
      GoLocal(s);
    } else {
      l.Refuse(1, kErrDeviceUnavailable, "(standard input/output) is no line");
    }
    return;
  }
  switch (KindOfHandle(handle)) {
    case Handle::kCallLine:
      s.callerLine = "fd:" + std::to_string(handle);
      return;
    case Handle::kNotOpen:
      l.Refuse(1, kErrDeviceUnavailable, "is no open handle");
    case Handle::kNotGiven:
      l.Refuse(1, kErrDeviceUnavailable, "is no handle the door was given");
    case Handle::kOther:
      l.Refuse(1, kErrDeviceUnavailable, "is no socket or terminal");
  }
}

// Line 10: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 the most the terminal has; all
// but 0 include ANSI. Maximus writes the word.
bool EmulationHasAnsi(const std::string& line) {
  if (Upper(line) == "ANSI") return true;
  const int32_t code = TextToInt32Clamped(line);
  return code >= 1 && code <= 4;
}

// A call needs all 11 lines, the comm type and handle, a caller's name (the
// real name or the handle) and the minutes left.
void CheckLines(const DropLines& l) {
  l.Require(kDoor32Lines);
  for (const size_t number : {0, 1, 8}) l.MustBeNumber(number);
  if (!HoldsText(l[5])) l.Name(6);
}

void TakeLines(DoorSession& s, DropLines& l, std::string* report) {
  CheckLines(l);
  TakeLine(s, l, report);
  s.baudText = s.localMode ? "LOCAL" : l[2];
  s.lockedRateText = s.baudText;
  s.dropBbsName = l[3];
  s.userRecordNumber = l.Carried16(4);
  s.isSysop = s.userRecordNumber == 1;
  // The handle stands in for an empty real name.
  s.aliasName = l[6];
  s.userName = l[5].empty() ? l[6] : l[5];
  s.securityLevel = l.Clamped32(7);
  s.minutesLeft = l.Clamped16(8);
  s.graphicsMode = l[9];
  s.ansiEnabled = EmulationHasAnsi(l[9]);
  s.nodeNumber = l.Int16(10);
}

}  // namespace

void ReadDoor32(DoorSession& s, const DropContext& ctx) {
  s.dropFileKind = kDropDoor32;
  CheckDropFile(s.dropFilePath, kDoor32Tag);
  WithLineTag(kDoor32Tag, [&] {
    DropLines lines(s, kDoor32Lines, true);
    TakeLines(s, lines, ctx.lineReport);
  });
  s.screenDisplay = true;
  LogonAtNow(s, ctx);
  s.timesOn = 1;
  s.lastCallDate = "01-01-80";  // the file has no last call
}

}  // namespace hw
