// A small program for the sysop-console tests: opens the sysop terminal, shows
// a few coloured cells, CP437 box characters and a status row, then echoes the
// code of every key it reads ("KEY 4800 #1") until q is pressed or a minute
// passes without a key. s suspends the console until the next key, as the
// sysop's shell does; x calls exit() without shutting the console down.
#include <fcntl.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/cell_screen.hpp"
#include "console/keys.hpp"
#include "console/local_display.hpp"
#include "console/local_terminal.hpp"

namespace {

constexpr int kIdleLimitSeconds = 60;

void ShowKey(hw::LocalDisplay& display, uint16_t code, int count) {
  char line[40];
  std::snprintf(line, sizeof line, "\x1b[10;1H\x1b[0mKEY %04X #%d ", code, count);
  display.WriteConsole(line);
}

// Hands the terminal over the way the sysop's shell gets it, and takes it back
// after the next key.
void Shell(hw::LocalDisplay& display) {
  hw::LocalTerminal& terminal = display.Terminal();
  terminal.Suspend();
  std::fputs("IN SHELL\n", stdout);
  std::fflush(stdout);
  pollfd pfd{terminal.KeyFd(), POLLIN, 0};
  poll(&pfd, 1, kIdleLimitSeconds * 1000);
  while (terminal.ReadKey()) {
  }
  terminal.Resume();
}

}  // namespace

int main(int argc, char** argv) {
  // --line-is-tty: the caller's line is the controlling terminal itself.
  const bool lineIsTty = argc > 1 && std::string(argv[1]) == "--line-is-tty";
  const int lineFd = lineIsTty ? open("/dev/tty", O_RDWR | O_NOCTTY) : -1;
  std::vector<int> line;
  if (lineFd >= 0) line.push_back(lineFd);
  auto terminal = hw::OpenSysopTerminal(line, hw::OpenConsoleTty());
  if (!terminal->Attached()) {
    std::fprintf(stderr, "console_probe: no sysop terminal\n");
    return 2;
  }
  hw::LocalDisplay display(std::move(terminal));
  hw::CellScreen& cells = display.Cells();
  cells.SetWindow(1, 23);
  display.WriteConsole("\x1b[2J\x1b[1;1H\x1b[1;33;44mPROBE READY\x1b[0m");
  const uint8_t box = hw::MakeAttr(11, 0);
  cells.WriteText(3, 1, "\xC9\xCD\xCD\xBB", box);
  cells.WriteText(4, 1,
                  "\xBA"
                  "OK\xBA",
                  box);
  cells.WriteText(5, 1, "\xC8\xCD\xCD\xBC", box);
  cells.WriteText(6, 1, "\x18\x19\x1A\x1B \xB0\xB1\xB2\xDB", hw::MakeAttr(7, 1));
  cells.WriteText(24, 1, "STATUS ROW 24", hw::MakeAttr(0, 7));
  cells.WriteText(25, 1, "STATUS ROW 25", hw::MakeAttr(14, 4, true));
  cells.SetCursor(12, 1);

  int keys = 0, idle = 0;
  while (idle < kIdleLimitSeconds) {
    display.Present();
    pollfd pfd{display.Terminal().KeyFd(), POLLIN, 0};
    if (poll(&pfd, 1, 1000) <= 0) {
      ++idle;
      continue;
    }
    idle = 0;
    while (auto key = display.Terminal().ReadKey()) {
      if (*key == "q") {
        display.Terminal().Shutdown();
        return 0;
      }
      if (*key == "x") std::exit(3);  // ends without shutting the console down
      if (*key == "s") {
        Shell(display);
        continue;
      }
      ShowKey(display, hw::KeyCode(*key), ++keys);
    }
  }
  display.Terminal().Shutdown();
  return 1;
}
