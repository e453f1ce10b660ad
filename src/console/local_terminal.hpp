#pragma once
// The sysop's side of the machine: the terminal where the cell screen is shown
// and the keyboard whose keys reach the door.
//
// Backends: the ncurses console on the controlling terminal, a headless one (no
// terminal, or the terminal is the caller's line), and a scripted one for tests.
#include <poll.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/cell_screen.hpp"
#include "platform/unique_fd.hpp"
#include "platform/wait_source.hpp"

namespace hw {

// A terminal is a source of the door's wait: the monitors beside the console
// bring their sockets (WaitSource), and their keys come out of ReadKey.
class LocalTerminal : public WaitSource {
 public:
  virtual ~LocalTerminal() = default;
  // Brings the terminal up to date with the cells (only what changed is drawn).
  virtual void Present(const CellScreen& screen) = 0;
  // The next key, without waiting; nullopt when none.
  virtual std::optional<std::string> ReadKey() = 0;
  // Descriptor to poll for keys, -1 when there is none.
  virtual int KeyFd() const = 0;
  virtual void Beep() = 0;
  // Gives the terminal to an interactive program (the F5 shell) and back:
  // Suspend restores the terminal's own settings, Resume takes it again and
  // redraws everything on the next Present.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // True when a real terminal is attached.
  virtual bool Attached() const = 0;
  // Restores the terminal for good (program end, error, signal).
  virtual void Shutdown() = 0;
  // True once the terminal has hung up (EOF or EIO on it, POLLHUP): nothing
  // more can be shown or read there.
  virtual bool Gone() const { return false; }
  // True when the terminal must be drawn again although the cells did not change
  // (first draw, after Resume, after a resize).
  virtual bool NeedsRedraw() const { return false; }
  // A line of the console's own (a monitor's: why a key is refused), shown for
  // a few seconds where its footer is; nothing where there is no footer.
  virtual void Notice(std::string text) { (void)text; }
};

// No terminal: nothing is shown, no keys arrive.
std::unique_ptr<LocalTerminal> MakeHeadlessTerminal();

// For tests: keys are handed in by the test; the descriptor is an eventfd-like
// pipe so that poll() wakes when a key is queued.
class ScriptedTerminal : public LocalTerminal {
 public:
  ScriptedTerminal();
  void PushKey(std::string keyText);
  int beeps() const { return beeps_; }
  int presents() const { return presents_; }

  void Present(const CellScreen&) override { ++presents_; }
  std::optional<std::string> ReadKey() override;
  int KeyFd() const override { return keysIn_.get(); }
  void Beep() override { ++beeps_; }
  void Suspend() override {}
  void Resume() override {}
  bool Attached() const override { return true; }
  void Shutdown() override {}

 private:
  std::vector<std::string> keys_;
  UniqueFd keysIn_, keysOut_;  // the pipe's read and write ends
  int beeps_ = 0;
  int presents_ = 0;
};

// True when fd is the terminal open on ttyFd (a descriptor on /dev/tty): the
// same file, the same device (by device number, or the one TIOCGDEV names
// behind /dev/tty), or a terminal whose session is ours.
bool IsSameTerminal(int ttyFd, int fd);

// The controlling terminal (/dev/tty, close-on-exec) for a console, -1 when
// there is none or TERM is unset: a program without a console opens nothing.
int OpenConsoleTty();

// The ncurses console on ttyFd (from OpenConsoleTty; the caller keeps it, the
// console works on a duplicate) when TERM is set and it is the terminal of none
// of lineFds (the caller's line, in and out, as opened): the caller must never
// see the sysop's screen nor reach the sysop's keys. Falls back to the headless
// terminal otherwise, and with ttyFd -1. A terminal smaller than 80 x 25 shows a
// clear message in place of the screen until it is made large enough.
std::unique_ptr<LocalTerminal> OpenSysopTerminal(std::span<const int> lineFds, int ttyFd);
// The same console for a monitor of a door (zqtool monitor): footer is the
// monitor's own line, on row 26 when the terminal has one, else over row 25
// for the first seconds.
std::unique_ptr<LocalTerminal> OpenMonitorConsole(std::string footer);

}  // namespace hw
