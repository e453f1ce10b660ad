#include "door/open_door.hpp"

#include <algorithm>
#include <ctime>
#include <string_view>
#include <utility>

#include "console/cell_screen.hpp"
#include "door/call_log.hpp"
#include "door/charset_probe.hpp"
#include "door/door_exit.hpp"
#include "door/error_report.hpp"
#include "door/held_output.hpp"
#include "door/monitor_start.hpp"
#include "door/program.hpp"
#include "door/time_check.hpp"
#include "dropfiles/drop_files.hpp"
#include "platform/env_settings.hpp"
#include "platform/file_place.hpp"
#include "platform/files.hpp"
#include "platform/inherited_fds.hpp"
#include "platform/numbers.hpp"
#include "screen/clearing.hpp"
#include "screen/door_wait.hpp"
#include "screen/local_video.hpp"
#include "screen/status_line.hpp"
#include "screen/text_output.hpp"

namespace hw {
namespace {

constexpr int16_t kMessageSeconds = 3;
constexpr int16_t kDropFileMessageSeconds = 4;
constexpr int16_t kFossilMessageSeconds = 5;
constexpr int16_t kAnsiReplySeconds = 2;
constexpr char kCursorRequest[] = "\x1b[6n";
constexpr uint16_t kFossilAnswers = 0x1954;
constexpr size_t kConfigLinesRead = 4;
constexpr size_t kConfigLinesKept = 6;
constexpr int16_t kFlowBoth = 3;
// The most bytes looked through for the terminal's answer to the ANSI test
// between two looks at the clock and the signals: a caller who never stops
// sending never holds the wait.
constexpr size_t kAnsiBytesPerPass = size_t{64} * 1024;

bool Contains(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

// The one place the sysop's console is decided, once a call: on the
// descriptors the caller is or may be on. The keys of the held-output wait, the
// dispatch and the shell all come from the terminal chosen here.
void DecideConsole(Door& door, std::span<const int> callerFds) {
  if (door.consoleDecided) return;
  door.consoleDecided = true;
  if (!door.openSysopConsole) return;
  std::unique_ptr<LocalTerminal> console = door.openSysopConsole(callerFds);
  door.local.WrapTerminal([&](std::unique_ptr<LocalTerminal>) { return std::move(console); });
}

// A start-up that ends before any line is open shows its message to the sysop
// only where no descriptor the door was given, the caller's among them, is the
// console's terminal.
void ConsoleForStartupMessage(Door& door) { DecideConsole(door, InheritedDescriptors()); }

// The console for the call: decided on the line as opened. A local session has
// no line; a remote one whose line is not open is a start-up that ends.
void OpenSysopConsole(Door& door) {
  if (door.session.localMode || door.serial.IsOpen()) {
    DecideConsole(door, door.serial.LineFds());
  } else {
    ConsoleForStartupMessage(door);
  }
}

}  // namespace

namespace {

// The placeholders of line 1, in the order they are filled in.
constexpr std::pair<std::string_view, const char*> kPlaceholders[] = {
    {"%PCBDRIVE%", "PCBDRIVE"},
    {"%PCBDIR%", "PCBDIR"},
    {"%PCBNODE%", "PCBNODE"},
    {"%WCNODEID%", "WCNODEID"},
};

}  // namespace

// The first occurrence of each placeholder (in any case), in this order,
// becomes the variable's value as it stands.
std::string ExpandDropFilePath(std::string path) {
  for (const auto& [placeholder, variable] : kPlaceholders) {
    const size_t at = Upper(path).find(placeholder);
    if (at != std::string::npos) path.replace(at, placeholder.size(), SettingOr(variable, ""));
  }
  return path;
}

std::vector<std::string> UnsetPlaceholders(std::string_view path) {
  std::vector<std::string> unset;
  for (const auto& [placeholder, variable] : kPlaceholders) {
    if (Contains(Upper(std::string(path)), placeholder) && SettingOr(variable, "").empty()) {
      unset.emplace_back(variable);
    }
  }
  return unset;
}

namespace {

// The interrupt number of the tail: from IRQ for "%IRQ%", else the two
// characters after the first "/" (the first two of the tail without one).
int16_t IrqFromTail(const std::string& upperTail) {
  if (!Contains(upperTail, "/") && !Contains(upperTail, "*")) return 0;
  if (Contains(upperTail, "%IRQ%")) return TextToInt16(SettingOr("IRQ", ""));
  const size_t slash = upperTail.find('/');
  const size_t from = slash == std::string::npos ? 0 : slash + 1;
  return TextToInt16(upperTail.substr(std::min(from, upperTail.size()), 2));
}

void SetLocalSession(DoorSession& s, const LocalTime& now) {
  s.userName = s.firstName = "SysOp";
  s.bbsName = "Local";
  s.minutesLeft = 999;
  s.timesOn = s.comPort = s.nodeNumber = 1;
  s.isSysop = s.localMode = true;
  s.screenDisplay = s.ansiGraphics = s.ansiEnabled = true;
  s.logonTime = HourMinuteText(now);
  s.logonMinute = static_cast<int16_t>(MinuteOfDay(now));
  s.lastCallDate = TwoDigits(now.month) + TwoDigits(now.day) + TwoDigits(now.year % 100);
  s.baudText = s.lockedRateText = "LOCAL";
}

// A start-up refused before any call: the message was on the local screen only,
// which a door under a BBS has no one watching; CALLS.LOG keeps it.
[[noreturn]] void RefuseStartup(Door& door, const std::string& why) {
  door.callEnd = "start-up refused: " + PrintableDetail(why);
  WriteCallLog(door);
  throw DoorExit{kExitStartupRefused};
}

[[noreturn]] void NoConfigurationFile(Door& door) {
  ConsoleForStartupMessage(door);
  ShowErrorBanner(door);
  LocalPrint(door, "No Configuration file has been specified!", MakeAttr(15, 0), 20, 20);
  WaitSeconds(door, kMessageSeconds);
  RefuseStartup(door, "no configuration file named");
}

[[noreturn]] void UnknownDropFile(Door& door, const std::string& configPath) {
  ConsoleForStartupMessage(door);
  door.local.Terminal().Beep();
  LocalPrint(door,
             "\r\nConfiguration error!  You must specify the path to one of the following:\r\n"
             "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,\r\n"
             "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, TRIBBS.SYS, DOOR32.SYS or CHAIN.TXT\r\n",
             MakeAttr(15, 0));
  WaitSeconds(door, kMessageSeconds);
  RefuseStartup(door, configPath + " line 1: " + door.session.dropFilePath +
                          " names no drop file the door knows");
}

void CheckDosVersion(Door& door) {
  if (door.dosVersion().major >= 3) return;
  ConsoleForStartupMessage(door);
  door.local.Terminal().Beep();
  ClearLocalScreen(door);
  LocalPrint(door, "\r\nThis program requires the use of DOS 3.x and above!!\r\n", MakeAttr(15, 0));
  door.local.Terminal().Beep();
  WaitSeconds(door, kMessageSeconds);
  CloseDoor(door, "N");
}

// The rewrites of a door killed halfway leave temporary files behind, in the
// installation folder and beside the drop file; the next start-up removes them.
void RemoveLeftoverTemporaryFiles(const DoorSession& s) {
  const time_t now = std::time(nullptr);
  RemoveStaleTemporaryFiles(".", now);
  if (!s.dropFilePath.empty()) RemoveStaleTemporaryFiles(s.dropFilePath, now);
}

// The first request of the ANSI test: unread input dropped, then the request.
void SendCursorRequest(Door& door) {
  door.serial.FlushInput();
  door.serial.Send(kCursorRequest);
}

void ReadConfiguration(Door& door, const std::string& path) {
  DoorConfiguration config = ReadDoorConfiguration(path);
  door.configLines = std::move(config.lines);
  DoorSession& s = door.session;
  s.dropFilePath = ExpandDropFilePath(std::move(config.dropFileLine));
  s.bbsName = Trim(door.configLines[1]);
  s.sysopFirstName = Trim(door.configLines[2]);
  s.sysopLastName = Trim(door.configLines[3]);
  s.sysopFullName = s.sysopFirstName + " " + s.sysopLastName;
}

void OpenDoorSteps(Door& door, const std::string& commandTail) {
  DoorSession& s = door.session;
  CheckDosVersion(door);

  const LocalTime now = door.clock.Now();
  s.timeAdjust = 0;
  s.crlf = "\r\n";
  s.esc = "\x1b";
  s.blank = " ";
  s.bs = "\b";
  StartDoorClock(door);
  s.lastKeySeconds = KeySecondNow(door);
  s.cursorRow = s.cursorColumn = 1;

  const std::string upperTail = Upper(commandTail);
  s.commandLine = upperTail;
  s.irqNumber = IrqFromTail(upperTail);
  s.useFossil = TailHasWord(commandTail, "/FD");
  if (const size_t blank = s.commandLine.find(' '); blank != std::string::npos) {
    s.commandLine.resize(blank + 1);
  }

  if (TailHasWord(commandTail, "LOCAL")) {
    SetLocalSession(s, now);
  } else {
    // A Linux path is opened as the sysop wrote it, never upper-cased.
    const std::string configPath = Trim(commandTail.substr(0, s.commandLine.size()));
    if (configPath.empty()) NoConfigurationFile(door);
    ReadConfiguration(door, configPath);
    // The drop file is read from, and written back into, this very folder.
    PinFolderOf(s.dropFilePath);
    const DropContext ctx{.now = door.clock.Now(), .configLines = door.configLines};
    if (!ReadDropFile(s, ctx)) UnknownDropFile(door, configPath);
  }
  if (s.firstName.empty()) {
    if (const size_t blank = s.userName.find(' '); blank != std::string::npos) {
      s.firstName = s.userName.substr(0, blank);
    }
  }
  s.localMode = s.baudText == "LOCAL";
  s.startSecurityLevel = s.securityLevel;

  ShowStatusLine(door);
  s.cursorRow = static_cast<int16_t>(door.local.Cells().CursorRow());
  s.cursorColumn = static_cast<int16_t>(door.local.Cells().CursorCol());

  if (s.localMode) {
    // The sysop's terminal stands for the line, and a BBS ending the door ends a
    // local call the same way.
    door.carrierArmed = true;
  } else {
    OpenCallerLine(door);
    // The ANSI test's question goes out first: the terminal answers while the
    // rest of start-up runs.
    SendCursorRequest(door);
    door.cursorRequestSent = true;
  }
  RemoveLeftoverTemporaryFiles(s);
  OpenSysopConsole(door);
  ServeMonitors(door);
}

}  // namespace

int32_t SecondsSinceMidnight(Door& door) { return SecondsOfDay(door.clock.Now()); }

DoorConfiguration ReadDoorConfiguration(const std::string& path) {
  DoorConfiguration config;
  config.lines = ReadTextLines(path, kConfigLinesKept);
  if (config.lines.size() < kConfigLinesRead) {
    static constexpr const char* kLineUse[kConfigLinesRead] = {
        "the drop file's path", "the BBS's name", "the sysop's first name",
        "the sysop's last name"};
    const size_t missing = config.lines.size();
    throw RuntimeError(
        kErrInputPastEnd, 0,
        path + " line " + std::to_string(missing + 1) + ": missing (" + kLineUse[missing] + ")");
  }
  config.dropFileLine = Trim(config.lines[0]);
  return config;
}

void OpenDoor(Door& door, const std::string& commandTail) {
  // The exit paths look at the tail as given, whenever they run.
  door.session.commandTail = commandTail;
  UnpinFolders();  // a new call: no folder of an earlier one counts
  try {
    WithErrorTrap(door, [&] {
      try {
        OpenDoorSteps(door, commandTail);
      } catch (...) {
        ConsoleForStartupMessage(door);  // the report that follows is for the sysop
        throw;
      }
    });
  } catch (const MissingDropFile& missing) {
    ClearLocalScreen(door);
    LocalPrint(door, "Error reading System File!!", MakeAttr(12, 0), 19, 20);
    WaitSeconds(door, kDropFileMessageSeconds);
    ReportError(door, kErrFileNotFound, missing.lineTag, missing.path + ": " + missing.problem);
  } catch (const ShortPcboardSys& shortFile) {
    ClearLocalScreen(door);
    LocalPrint(door, "Error reading PCBOARD.SYS", MakeAttr(15, 0));
    WaitSeconds(door, kDropFileMessageSeconds);
    RefuseStartup(door, shortFile.detail);
  }
}

void OpenCallerLine(Door& door) {
  DoorSession& s = door.session;
  door.caller.Forget();  // a new line: nothing is known of the terminal yet
  if (s.useFossil) {
    s.fossilStatus = 0;
    door.serial.Open(s.comPort, s.fossilStatus, 0, 0, 0, kFlowBoth, true);
    if (s.fossilStatus != kFossilAnswers) {
      ConsoleForStartupMessage(door);
      ClearScreen(door, 0);
      DisplayText(door, "Fossil driver not initialized!",
                  {.fg = 12, .bg = 0, .blink = 1, .row = 10, .newlineAfter = 1, .centre = 1});
      WaitSeconds(door, kFossilMessageSeconds);
      CloseDoor(door, "Y");
    }
  } else {
    uint16_t irq = static_cast<uint16_t>(s.irqNumber);
    door.serial.SetLineChoice(s.callerLine);
    door.serial.Open(s.comPort, irq, 0, 0, 0, kFlowBoth, false);
  }
  door.carrierArmed = true;
  door.stepBoundary = CheckCarrierStep;
  WatchHeldOutput(door);
}

namespace {

// Reads the caller's bytes for up to the reply time; true when a "[" (the start
// of a cursor-position report) came. The wait ends as soon as that report is
// complete (its final "R"), so a terminal that answers costs its answer's time.
bool CursorReportCame(Door& door) {
  const int64_t start = door.clock.SteadyMs();
  const int64_t limit = WaitLengthMs(kAnsiReplySeconds);
  bool bracket = false;
  for (;;) {
    for (size_t n = 0; n < kAnsiBytesPerPass && door.serial.CharWaiting(); ++n) {
      const int16_t c = door.serial.ReadChar();
      if (c == '[') bracket = true;
      if (bracket && c == 'R') return true;
    }
    const int64_t left = limit - (door.clock.SteadyMs() - start);
    if (left <= 0) return bracket;
    const WaitSeen seen =
        DoorWait(door, {.callerInput = true, .timeoutMs = static_cast<int>(left)});
    // As in any wait: a hang-up or a signal that ends the call ends it now.
    if (seen.lineHungUp) door.serial.CarrierLost();
    RunStepBoundary(door);
    if (seen.lineHungUp || seen.signalled) return bracket;
  }
}

}  // namespace

void DetectAnsi(Door& door) {
  DoorSession& s = door.session;
  if (s.localMode) {
    s.ansiGraphics = true;
    return;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0 || !door.cursorRequestSent) SendCursorRequest(door);
    door.cursorRequestSent = false;
    if (CursorReportCame(door)) {
      s.ansiGraphics = true;
      door.serial.FlushInput();
      DetectCharset(door);
      return;
    }
  }
  DetectCharset(door);
}

}  // namespace hw
