// F5: the sysop leaves the door for a shell on the sysop's terminal while the
// caller waits.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/cell_screen.hpp"
#include "door/door_exit.hpp"
#include "door/open_door.hpp"
#include "door/pause_prompts.hpp"
#include "door/sysop_keys.hpp"
#include "door/time_check.hpp"
#include "platform/env_settings.hpp"
#include "platform/unique_fd.hpp"
#include "screen/clearing.hpp"
#include "screen/text_output.hpp"

namespace hw {
namespace {

constexpr int kChildCannotRun = 127;

// The foreground process group of the sysop's terminal, -1 when there is none.
pid_t ForegroundGroup() {
  const UniqueFd tty(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  return tty.valid() ? tcgetpgrp(tty.get()) : -1;
}

// A job-control shell may leave its own process group in the foreground; the
// terminal goes back to the group that had it before the shell.
void GiveTerminalBack(pid_t group) {
  if (group < 0) return;
  const UniqueFd tty(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!tty.valid()) return;
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &old);
  if (tcgetpgrp(tty.get()) != group) tcsetpgrp(tty.get(), group);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecShell(const char* shell, long maxFd) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM, SIGTTOU})
    sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The shell's input and output are the sysop's terminal and nothing else: in
  // stdio mode the door's own standard streams are the caller's line.
  const int tty = open("/dev/tty", O_RDWR);
  if (tty < 0) _exit(kChildCannotRun);
  if (dup2(tty, 0) < 0 || dup2(tty, 1) < 0 || dup2(tty, 2) < 0) _exit(kChildCannotRun);
  for (long fd = 3; fd < maxFd; ++fd) close(static_cast<int>(fd));
  execl(shell, shell, static_cast<char*>(nullptr));
  _exit(kChildCannotRun);
}

}  // namespace

void RunInteractiveShell() {
  const std::string shell = SettingOr("SHELL", "/bin/sh");
  long maxFd = sysconf(_SC_OPEN_MAX);
  if (maxFd < 0) maxFd = 1024;

  // Like system(): keyboard interrupts meant for the shell must not end the door.
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  const pid_t foreground = ForegroundGroup();
  const pid_t pid = fork();
  if (pid == 0) ExecShell(shell.c_str(), maxFd);
  if (pid > 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  GiveTerminalBack(foreground);
}

void SysopShell(Door& door) {
  DoorSession& s = door.session;
  const HeldScreen held = HoldCallerScreen(door);

  NewLines(door, 1);
  DisplayText(door, "Sysop has exited to DOS ...", {.fg = 12, .bg = 0, .newlineAfter = 1});
  NewLines(door, 1);

  CellScreen& cells = door.local.Cells();
  cells.SetWindow(1, CellScreen::kRows);
  cells.SetAttr(MakeAttr(7, 0));
  cells.ClearWindow();
  door.local.Present();
  LocalTerminal& terminal = door.local.Terminal();
  if (terminal.Attached()) {
    terminal.Suspend();
    RunInteractiveShell();
    terminal.Resume();
  }
  cells.ClearWindow();
  door.local.Present();

  // A caller who hung up while the sysop was away is dealt with now.
  if (!s.localMode && door.serial.IsOpen() &&
      (door.serial.CarrierLost() != 0 || door.serial.CarrierDropped())) {
    CarrierLost(door);
  }

  s.lastKeySeconds = KeySecondNow(door);
  ClearScreen(door, 0);
  NewLines(door, 2);
  DisplayText(door, "I'm back. Thanks for waiting!",
              {.fg = 11, .bg = 0, .newlineAfter = 1, .centre = 1});
  PressEnter(door);

  GiveCallerScreenBack(door, held);
}

}  // namespace hw
