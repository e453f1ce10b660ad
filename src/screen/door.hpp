#pragma once
// Everything one call of the door works on: the session record, the caller's
// line, the clock, the sysop's local screen and keyboard. Framework operations
// take a Door& instead of reaching for globals, so a test can run a whole call
// in-process.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/local_display.hpp"
#include "dropfiles/door_session.hpp"
#include "platform/clock.hpp"
#include "platform/dos_version.hpp"
#include "screen/caller_output.hpp"
#include "screen/wait_state.hpp"
#include "serial/serial.hpp"

namespace hw {

struct Door {
  Door(Clock& doorClock, std::unique_ptr<LocalTerminal> terminal)
      : clock(doorClock), local(std::move(terminal)) {}

  DoorSession session;
  Clock& clock;
  Serial serial;
  LocalDisplay local;
  // The sysop's console, opened by start-up once the caller's line is open and
  // given that line's descriptors (none for a local session). Until then, and
  // when this is empty (a door built in-process), the door keeps the terminal it
  // was built with. The program sets it.
  std::function<std::unique_ptr<LocalTerminal>(std::span<const int> lineFds)> openSysopConsole;
  // Set once the console was decided for the call, opened or left headless.
  bool consoleDecided = false;
  // The version check of start-up asks this; tests replace it.
  std::function<DosVersion()> dosVersion = LinuxDosVersion;
  // Lines of the door configuration file, kept from start-up to the game's
  // "close" of it (GTUSER.BBS reads lines 5 and 6).
  std::vector<std::string> configLines;
  // Carrier-loss notification: when armed and the line reports the carrier gone,
  // CarrierLost runs at the next step boundary.
  bool carrierArmed = false;
  // How the call ends, for the call log, said by the exit path that ends it
  // (hung up, keyboard timeout, ...); empty for a caller who left normally.
  std::string callEnd;
  // The time fields were computed for the last time, on the way out.
  bool timeFieldsSettled = false;
  // Why the node has no monitor (its socket held by another door, a monitor
  // folder that is not this user's), for the call log; empty when it has one.
  std::string monitorRefusal;
  // Called at step boundaries of the main flow (after each output operation and
  // each wait); the door layer sets it to act on carrier loss when armed.
  std::function<void(Door&)> stepBoundary;
  // Asked by the input routine whenever it is about to wait for keys (the
  // game shows the lines of other nodes then, the prompt's typing kept).
  // Returns how many ms until it wants another turn, -1 for none, or
  // kEndInputNow to end the input at once with nothing typed (a challenge
  // to a duel at the menu, the opponent gone in a duel).
  std::function<int(Door&)> atInputWait;
  static constexpr int kEndInputNow = -2;
  // The node this caller duels now, 0 for none (the monitors' status says it).
  int duelNode = 0;
  // Set while stepBoundary runs, so output made by it does not run it again.
  bool inStepBoundary = false;
  // Where the caller's byte stream stands in a terminal escape sequence (cursor
  // and function keys, late answers to requests), which the input routine drops:
  // 0 outside one, 1 inside one (after ESC "[" or ESC "O").
  int callerSequenceState = 0;
  // The ANSI test's first cursor-position request went out as the line was
  // opened (its answer is on its way while start-up goes on).
  bool cursorRequestSent = false;
  // What the caller's terminal already shows, so that DisplayText sends only
  // the sequences that change something; trimming off sends every text in full
  // (the figures of the benchmarks and the tests compare the two).
  CallerTerminalState caller;
  bool trimCallerOutput = true;
  // The door's waits: extra descriptors, keys kept back, timings (door_wait.hpp).
  WaitState waits;
};

}  // namespace hw
