#include "door/program.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "console/local_terminal.hpp"
#include "door/door_exit.hpp"
#include "door/error_report.hpp"
#include "platform/inherited_fds.hpp"
#include "platform/numbers.hpp"
#include "screen/text_output.hpp"
#include "serial/line_registry.hpp"
#include "serial/serial.hpp"

namespace hw {
namespace {

// Seconds the main flow has to end the call itself after SIGINT or SIGQUIT
// before the last path restores the lines and terminals and ends the process:
// longer than the door's longest plain wait (5 s), which such a signal cuts
// short anyway.
constexpr unsigned kGraceSeconds = 6;

// Colours off, cursor shown, the terminal's normal screen back: what the sysop's
// terminal is sent when the process ends from a signal handler.
constexpr char kSysopTtyReset[] = "\x1b[0m\x1b[?25h\x1b[?1049l\r\n";

// The sysop's terminal and standard input as found at start, registered with
// the lines so that every way out puts them back.
int g_sysopTtyFd = -1;
int g_sysopTtySlot = -1;

void RegisterTerminal(int fd, const char* resetBytes, int* slot) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return;
  *slot = RegisterLine(fd, &tio, fcntl(fd, F_GETFL), resetBytes);
}

// The sysop's terminal is opened once, here, and the console start-up decides
// on the same descriptor; a door without a console (no TERM) opens none.
void SaveTerminalSettings() {
  g_sysopTtyFd = OpenConsoleTty();
  if (g_sysopTtyFd >= 0) RegisterTerminal(g_sysopTtyFd, kSysopTtyReset, &g_sysopTtySlot);
  if (g_sysopTtySlot < 0 && g_sysopTtyFd >= 0) {
    close(g_sysopTtyFd);
    g_sysopTtyFd = -1;
  }
  int stdinSlot = -1;  // kept to the end: restoring it then is right too
  if (isatty(STDIN_FILENO)) RegisterTerminal(STDIN_FILENO, nullptr, &stdinSlot);
}

void ForgetSysopTty() {
  UnregisterLine(g_sysopTtySlot);
  g_sysopTtySlot = -1;
  const int fd = g_sysopTtyFd;
  g_sysopTtyFd = -1;
  if (fd >= 0) close(fd);
}

int RunCall(Door& door, const std::string& commandTail, const DoorMain& main) {
  try {
    try {
      main(door, commandTail);
      return 0;
    } catch (const RuntimeError& e) {
      // A run-time error no module trap caught still ends in the report.
      ReportError(door, e);
    }
  } catch (const DoorExit& exit) {
    return exit.exitCode;
  } catch (...) {
  }
  return 1;
}

}  // namespace

bool TailHasWord(std::string_view tail, std::string_view word) {
  size_t at = 0;
  while (at < tail.size()) {
    const size_t end = std::min(tail.find(' ', at), tail.size());
    if (Upper(tail.substr(at, end - at)) == word) return true;
    at = end + 1;
  }
  return false;
}

std::string CommandTailFromArgs(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

namespace {

// The console start-up asks for once the caller's line is open; where it is
// refused, the handlers' last resort leaves that terminal alone too.
std::unique_ptr<LocalTerminal> SysopConsoleFor(std::span<const int> lineFds) {
  std::unique_ptr<LocalTerminal> terminal = OpenSysopTerminal(lineFds, g_sysopTtyFd);
  if (!terminal->Attached()) ForgetSysopTty();
  return terminal;
}

}  // namespace

int RunDoor(int argc, char** argv, const DoorMain& main) {
  // Before anything is opened: only these can be a line handed to the door.
  RecordInheritedDescriptors();
  InstallDoorSignals(kGraceSeconds);
  const std::string tail = CommandTailFromArgs(argc, argv);
  SaveTerminalSettings();

  RealClock clock;
  int code = 1;
  {
    // Headless until start-up has opened the caller's line and decided on it.
    Door door(clock, MakeHeadlessTerminal());
    door.openSysopConsole = SysopConsoleFor;
    door.stepBoundary = CheckCarrierStep;
    code = RunCall(door, tail, main);
    ResetCallerColours(door);
    door.serial.Close();
    door.local.Terminal().Shutdown();
  }
  ForgetSysopTty();
  if (const int sig = TerminationSignal()) {
    signal(sig, SIG_DFL);
    raise(sig);
  }
  return code;
}

}  // namespace hw
