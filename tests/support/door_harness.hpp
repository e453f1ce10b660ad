#pragma once
// A whole call in-process: a temporary installation folder (the current
// directory), the fake clock, a scripted sysop keyboard, and the caller on a
// real pseudo-terminal whose output is fed into libvterm.
//
// A background thread drains the caller's side of the pty all the time (the
// door's Send waits for the line to take its bytes, and the fake clock never
// sleeps, so nobody else would read it) and feeds libvterm, whose answers (the
// cursor-position report) go back on the line. Before every wait of the door,
// what it sent so far has been taken in and answered, as in the real seconds
// that the fake clock skips.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/local_terminal.hpp"
#include "platform/clock.hpp"
#include "screen/door.hpp"
#include "support/temp_dir.hpp"
#include "support/text_lines.hpp"
#include "support/vterm_screen.hpp"

namespace hwtest {

// The 52 lines of the DOOR.SYS the tests' BBS writes: COM1: at 38400, the given
// name and minutes (line 19), graphics "GR" with ansi, else "NG".
std::vector<std::string> DoorSysLines(const std::string& userName, int minutes, bool ansi);

// The game's files of a stand-in installation: SYSOP.CFG, screen files holding
// their own names, HELP.DAT, an empty ZQ.DAT.
void WriteStandInGameFiles(const TempDir& dir);

// A door installation of stand-ins for the real program: DOOR.SYS for the
// caller (JOHN DOE, 45 minutes unless given; bare LF line ends), DOOR.CFG
// naming it, and the game's files above.
void WriteStandInInstallation(const TempDir& dir, const std::string& caller = "JOHN DOE",
                              int minutes = 45);

class DoorHarness {
 public:
  // start: the fake clock's start time.
  explicit DoorHarness(hw::LocalTime start = {2026, 3, 21, 14, 3, 0, 0});
  ~DoorHarness();
  DoorHarness(const DoorHarness&) = delete;
  DoorHarness& operator=(const DoorHarness&) = delete;

  TempDir& Dir() { return dir_; }
  // The fake clock behind the door's clock (door.clock reads the same time).
  hw::FakeClock& Clock() { return clock_; }
  hw::Door& Door() { return *door_; }
  hw::ScriptedTerminal& Keys() { return *keys_; }

  // The caller's side of the line: a pty whose slave the door uses as COM1
  // (HATCHWORK_COM1=fd:N is set while the harness lives).
  int CallerFd() const { return master_; }
  int LineFd() const { return slave_; }
  // Opens the door's line on the pty directly (without OpenDoor); the
  // carrier-loss notification is not armed.
  void OpenLine();
  // Bytes typed by the caller now (they are on the line when this returns), or
  // at a time after the clock's start.
  void CallerTypes(const std::string& bytes);
  void CallerTypesAt(int64_t atMs, const std::string& bytes);
  void SysopKeyAt(int64_t atMs, const std::string& keyText);
  // Hangs up the caller's side (closes the pty master).
  void HangUpAt(int64_t atMs);
  void HangUp();
  // Everything the door has sent the caller so far (also fed into Screen()).
  std::string CallerReceived();
  VtermScreen& Screen();
  // The sysop's screen: text of len cells from (row, col), and a whole row with
  // trailing blanks removed (1-based).
  std::string LocalText(int row, int col, int len) const;
  std::string LocalRow(int row) const;
  // Runs body as a call; returns the exit code of the DoorExit that ended it, or
  // -1 when body returned normally.
  int Run(const std::function<void()>& body);

  // A DOOR.SYS session in the folder: a 52-line DOOR.SYS on COM1: at 38400 with
  // the given name, minutes (line 19) and graphics line ("GR" with ansi, else
  // "NG"), and a 4-line configuration DOOR.CFG naming it. Returns the command
  // tail (the configuration path).
  std::string WriteDoorSysSetup(const std::string& userName = "JOHN DOE", int minutes = 45,
                                bool ansi = true);

  // Takes in what the door has sent so far and delivers the terminal's answers.
  void Settle();

 private:
  class SettlingClock;
  void Drain();
  void TakeFromCaller();  // with mu_ held
  void StopDrain();

  TempDir dir_;
  hw::FakeClock clock_;
  std::unique_ptr<SettlingClock> doorClock_;
  hw::ScriptedTerminal* keys_ = nullptr;
  std::unique_ptr<hw::Door> door_;
  int master_ = -1, slave_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::mutex mu_;
  std::string received_;
  // The slave's output stopped by the caller's Ctrl-S, as the pty reports it
  // (packet mode), so that a Ctrl-S or Ctrl-Q is known to have acted.
  bool outputStopped_ = false;
  std::condition_variable flowChanged_;
  std::unique_ptr<VtermScreen> screen_;
  std::thread drain_;
};

}  // namespace hwtest
