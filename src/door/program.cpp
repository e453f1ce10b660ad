#include "door/program.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "door/door_exit.hpp"
#include "door/error_report.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

// Seconds the main flow has to end the call itself after a termination signal
// before the handler restores the terminals and ends the process: longer than
// the door's longest plain wait (5 s), after which a step boundary always comes.
constexpr unsigned kGraceSeconds = 6;
constexpr int kHighestComPort = 15;

volatile sig_atomic_t g_termination = 0;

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

void InstallTerminationHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnTermination;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait in poll() returns at once
  for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGALRM}) sigaction(sig, &sa, nullptr);
}

// True when the caller's line will be standard input and that is the
// controlling terminal: the sysop console must then stay off it.
bool LineIsControllingTerminal(const std::string& commandTail) {
  if (!isatty(STDIN_FILENO)) return false;
  bool stdioLine = Upper(commandTail).find("/FD") != std::string::npos;
  for (int port = 1; port <= kHighestComPort && !stdioLine; ++port) {
    const char* mapped = std::getenv(("HATCHWORK_COM" + std::to_string(port)).c_str());
    stdioLine = mapped && std::string(mapped) == "stdio";
  }
  if (!stdioLine) return false;
  // The terminal belongs to this session exactly when it is our controlling one.
  const pid_t session = tcgetsid(STDIN_FILENO);
  return session != -1 && session == getsid(0);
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

std::string CommandTailFromArgs(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

int RunDoor(int argc, char** argv, const DoorMain& main) {
  InstallLineSignals();
  const std::string tail = CommandTailFromArgs(argc, argv);
  SaveTerminalSettings();
  InstallTerminationHandlers();

  RealClock clock;
  std::unique_ptr<LocalTerminal> terminal =
      LineIsControllingTerminal(tail) ? MakeHeadlessTerminal() : OpenSysopTerminal(-1);
  if (!terminal->Attached()) ForgetSysopTty();

  int code = 1;
  {
    Door door(clock, std::move(terminal));
    door.stepBoundary = CheckCarrierStep;
    code = RunCall(door, tail, main);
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
