#include "door/program.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "door/door_exit.hpp"
#include "door/error_report.hpp"
#include "platform/inherited_fds.hpp"
#include "platform/numbers.hpp"
#include "screen/text_output.hpp"
#include "serial/serial.hpp"

namespace hw {
namespace {

// Seconds the main flow has to end the call itself after a termination signal
// before the handler restores the terminals and ends the process: longer than
// the door's longest plain wait (5 s), after which a step boundary always comes.
constexpr unsigned kGraceSeconds = 6;

volatile sig_atomic_t g_termination = 0;
volatile sig_atomic_t g_endCall = 0;

// Settings as found at start, for the handler's last-resort restore (only
// async-signal-safe calls are made there).
int g_sysopTtyFd = -1;
termios g_sysopTty{};
bool g_haveStdin = false;
termios g_stdin{};

void SaveTerminalSettings() {
  g_sysopTtyFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (g_sysopTtyFd >= 0 && tcgetattr(g_sysopTtyFd, &g_sysopTty) != 0) {
    close(g_sysopTtyFd);
    g_sysopTtyFd = -1;
  }
  g_haveStdin = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_stdin) == 0;
}

void ForgetSysopTty() {
  const int fd = g_sysopTtyFd;
  g_sysopTtyFd = -1;
  if (fd >= 0) close(fd);
}

void RestoreTerminalsNow() {
  if (g_sysopTtyFd >= 0) {
    tcsetattr(g_sysopTtyFd, TCSANOW, &g_sysopTty);
    // Colours off, cursor shown, the terminal's normal screen back.
    static const char kReset[] = "\x1b[0m\x1b[?25h\x1b[?1049l\r\n";
    [[maybe_unused]] ssize_t n = write(g_sysopTtyFd, kReset, sizeof kReset - 1);
  }
  if (g_haveStdin) tcsetattr(STDIN_FILENO, TCSANOW, &g_stdin);
}

// The first signal asks the main flow to end the call (it restores everything
// on its way out); a second one, or the grace alarm, ends the process here.
void OnTermination(int sig) {
  if (g_termination == 0 && sig != SIGALRM) {
    g_termination = sig;
    alarm(kGraceSeconds);
    return;
  }
  RestoreTerminalsNow();
  const int ending = g_termination != 0 ? g_termination : sig;
  signal(ending, SIG_DFL);
  raise(ending);
  _exit(128 + ending);
}

// SIGTERM and SIGHUP are how a BBS ends a door (Synchronet sends SIGHUP, then
// SIGTERM, then SIGKILL): the call ends as when the carrier drops, the drop file
// written back and exit status 0. The line counts as gone from here on; a second
// one changes nothing.
void OnEndCall(int sig) {
  if (g_endCall == 0) g_endCall = sig;
  MarkLineHungUp();
}

void InstallTerminationHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnTermination;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait in poll() returns at once
  for (int sig : {SIGINT, SIGQUIT, SIGALRM}) sigaction(sig, &sa, nullptr);
  sa.sa_handler = OnEndCall;
  for (int sig : {SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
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

int TerminationSignal() { return g_termination; }

int EndCallSignal() { return g_endCall; }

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
  std::unique_ptr<LocalTerminal> terminal = OpenSysopTerminal(lineFds);
  if (!terminal->Attached()) ForgetSysopTty();
  return terminal;
}

}  // namespace

int RunDoor(int argc, char** argv, const DoorMain& main) {
  // Before anything is opened: only these can be a line handed to the door.
  RecordInheritedDescriptors();
  InstallLineSignals();
  const std::string tail = CommandTailFromArgs(argc, argv);
  SaveTerminalSettings();
  InstallTerminationHandlers();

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
  if (const int sig = g_termination) {
    signal(sig, SIG_DFL);
    raise(sig);
  }
  return code;
}

}  // namespace hw
