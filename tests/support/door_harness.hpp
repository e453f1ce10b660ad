#pragma once
// A whole call in-process: a temporary installation folder (the current
// directory), the fake clock, a scripted sysop keyboard, and the caller on a
// real pseudo-terminal whose output is fed into libvterm.
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.hpp"
#include "platform/local_terminal.hpp"
#include "screen/door.hpp"
#include "support/temp_dir.hpp"
#include "support/vterm_screen.hpp"

namespace hwtest {

class DoorHarness {
 public:
  // start: the fake clock's start time.
  explicit DoorHarness(hw::LocalTime start = {2026, 3, 21, 14, 3, 0, 0});
  ~DoorHarness();

  TempDir& Dir() { return dir_; }
  hw::FakeClock& Clock() { return clock_; }
  hw::Door& Door() { return *door_; }
  hw::ScriptedTerminal& Keys() { return *keys_; }

  // The caller's side of the line: a pty whose slave the door uses as COM1
  // (HATCHWORK_COM1=fd:N is set for the call).
  int CallerFd() const { return master_; }
  int LineFd() const { return slave_; }
  // Opens the door's line on the pty directly (without OpenDoor).
  void OpenLine();
  // Bytes typed by the caller now, or at a time after the clock's start.
  void CallerTypes(const std::string& bytes);
  void CallerTypesAt(int64_t atMs, const std::string& bytes);
  void SysopKeyAt(int64_t atMs, const std::string& keyText);
  // Hangs up the caller's side (closes the pty master).
  void HangUpAt(int64_t atMs);
  void HangUp();
  // Everything the door has sent the caller so far (also fed into Screen()).
  std::string CallerReceived();
  VtermScreen& Screen();
  // Runs body as a call; returns the exit code of the DoorExit that ended it, or
  // -1 when body returned normally.
  int Run(const std::function<void()>& body);

  // A DOOR.SYS session file and configuration in the folder: writes DOOR.SYS
  // with the given name and minutes and a configuration naming it. Returns the
  // command tail.
  std::string WriteDoorSysSetup(const std::string& userName = "JOHN DOE", int minutes = 45,
                                bool ansi = true);

 private:
  void Drain();
  TempDir dir_;
  hw::FakeClock clock_;
  hw::ScriptedTerminal* keys_ = nullptr;
  std::unique_ptr<hw::Door> door_;
  int master_ = -1, slave_ = -1;
  std::string received_;
  std::unique_ptr<VtermScreen> screen_;
};

}  // namespace hwtest
