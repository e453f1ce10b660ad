#include "door/held_output.hpp"

#include <optional>
#include <string>

#include "console/keys.hpp"
#include "door/door_exit.hpp"
#include "door/sysop_keys.hpp"
#include "door/time_check.hpp"
#include "screen/door_wait.hpp"
#include "screen/text_output.hpp"

namespace hw {
namespace {

// How long a nested Send (made while already waiting here) waits in one go.
constexpr int kNestedWaitMs = 1000;

// Keys that touch only the sysop's side act at once; typing, ESC, the shell
// and the chat need the caller's screen and wait for the input routine, which
// takes them once the output flows again.
bool ActsWhileHeld(uint16_t code) {
  switch (code) {
    case kKeyUp:
    case kKeyDown:
    case kKeyLeft:
    case kKeyRight:
    case kKeyHome:
    case kKeyF3:
    case kKeyF4:
    case kKeyF7:
    case kKeyF8:
    case kKeyF9:
    case kKeyAltN:
    case kKeyAltX:
      return true;
    default:
      return false;
  }
}

// The held output is dropped; false when the call is already on its way out
// (it goes on without the output), otherwise the call ends through `end`.
template <typename End>
bool DropHeldOutput(Door& door, End end) {
  door.serial.DiscardOutput();
  door.caller.Forget();  // what was dropped never reached the terminal
  if (door.waits.callEnding) return false;
  end();
  return false;
}

// False when the output is to be dropped.
bool TakeSysopKeys(Door& door) {
  while (const std::optional<std::string> key = door.local.Terminal().ReadKey()) {
    door.session.lastKeySeconds = KeySecondNow(door);
    const uint16_t code = KeyCode(*key);
    if (code == kKeyF8) return DropHeldOutput(door, [&] { DispatchSysopKey(door, code); });
    if (ActsWhileHeld(code)) {
      DispatchSysopKey(door, code);
    } else {
      door.waits.heldKeys.push_back(*key);
    }
  }
  return true;
}

// A signal that ends the call drops the held output, and the step boundary
// ends the call as it would after the wait (while the call is already on its
// way out, that exit goes on without the output).
bool EndOnSignal(Door& door) {
  return DropHeldOutput(door, [&] { RunStepBoundary(door); });
}

struct Flag {
  explicit Flag(bool& flag) : flag_(flag) { flag_ = true; }
  ~Flag() { flag_ = false; }
  bool& flag_;
};

}  // namespace

void WatchHeldOutput(Door& door) {
  door.serial.SetHeldOutputWait([&door](int outFd) { return WaitWhileOutputHeld(door, outFd); });
}

bool WaitWhileOutputHeld(Door& door, int outFd) {
  // outFd -1: the caller's Ctrl-S on a socket; the caller's Ctrl-Q ends it.
  const bool untilXon = outFd < 0;
  if (CallEndSignalled()) return EndOnSignal(door);
  if (door.waits.inHeldOutputWait) {
    DoorWait(door, {.callerInput = untilXon, .writableFd = outFd, .timeoutMs = kNestedWaitMs});
    return true;
  }
  const Flag inside(door.waits.inHeldOutputWait);
  const WaitSeen seen = DoorWait(door, {.callerInput = untilXon,
                                        .lineHangUp = untilXon,
                                        .writableFd = outFd,
                                        .sysopKeys = true,
                                        .timeoutMs = MsUntilTimeCheckDue(door, false)});
  if (seen.signalled) return EndOnSignal(door);
  if (seen.lineHungUp) {
    door.serial.CarrierLost();  // Send sees the line gone and stops
    return true;
  }
  // Held output is silence: nothing the caller sends now is read.
  RefreshStatusInSlot(door);
  if (seen.sysopKey && !TakeSysopKeys(door)) return false;
  if (TimeLimitReached(door)) {
    return DropHeldOutput(door, [&] { CheckTimeLimits(door, door.session.lastKeySeconds); });
  }
  return true;
}

}  // namespace hw
