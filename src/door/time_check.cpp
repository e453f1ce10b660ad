#include "door/time_check.hpp"

#include <string>

#include "door/call_log.hpp"
#include "door/door_exit.hpp"
#include "door/open_door.hpp"
#include "platform/clock.hpp"
#include "platform/numbers.hpp"
#include "screen/local_video.hpp"
#include "screen/text_output.hpp"

namespace hw {
namespace {

constexpr int16_t kShortestTimeoutSeconds = 60;
constexpr int16_t kDefaultTimeoutSeconds = 300;
constexpr int16_t kTimeoutMessageSeconds = 3;
constexpr int16_t kLineReopenSeconds = 2;
constexpr int16_t kLastMinutes = 2;  // fewer minutes left than this ends the call

// Silence windows (seconds, both ends included) in which the line is refreshed.
struct Window {
  int32_t from, to;
};
constexpr Window kRefreshWindows[] = {{50, 55}, {110, 115}};

bool InRefreshWindow(int32_t silence) {
  for (const Window& w : kRefreshWindows) {
    if (silence >= w.from && silence <= w.to) return true;
  }
  return false;
}

// "Keyboard timeout after 5.0 minutes . . .": whole minutes with the number's
// leading blank, then the seconds left over as hundredths of a minute.
std::string TimeoutMessage(int16_t seconds) {
  return "Keyboard timeout after" + LeadingBlankNumber(seconds / 60) + "." +
         PlainNumber(seconds % 60 * 100 / 60) + " minutes . . .";
}

[[noreturn]] void KeyboardTimeout(Door& door) {
  NewLines(door, 2);
  DisplayText(door, TimeoutMessage(door.session.keyboardTimeoutSeconds),
              {.fg = 12, .bg = 0, .bell = 1, .newlineAfter = 1, .centre = 1});
  WaitSeconds(door, kTimeoutMessageSeconds);
  door.callEnd = kEndedKeyboardTimeout;
  CloseDoor(door, "Y");
}

[[noreturn]] void TimeExpired(Door& door) {
  NewLines(door, 1);
  DisplayText(door, "Sorry, but your time has expired!",
              {.fg = 12, .bg = 0, .bell = 1, .newlineAfter = 1, .centre = 1});
  door.callEnd = kEndedTimeUsedUp;
  CloseDoor(door, "Y");
}

// After a minute or two of silence the line is taken afresh, which brings back
// a port that a modem or a driver left in a bad state. A line the door was
// handed (stdio, an inherited descriptor) cannot be opened again, so it is only
// checked.
void RefreshLine(Door& door) {
  DoorSession& s = door.session;
  if (door.serial.IsOpen() && door.serial.KeepOpenOnRefresh()) {
    if (door.serial.CarrierLost() != 0) CarrierLost(door);
    s.localMode = false;
    return;
  }
  door.carrierArmed = false;
  door.serial.Close();
  WaitSeconds(door, kLineReopenSeconds);
  OpenCallerLine(door);
  if (door.serial.CarrierLost() == 0) {
    door.carrierArmed = true;
    s.localMode = false;
    return;
  }
  CarrierLost(door);
}

}  // namespace

void CheckTime(Door& door, int32_t& lastKeySeconds) {
  DoorSession& s = door.session;
  const int32_t now = SecondsSinceMidnight(door);
  if (lastKeySeconds < 1) lastKeySeconds = now;
  const int32_t silence = SecondsBetween(lastKeySeconds, now);
  if (s.keyboardTimeoutSeconds < kShortestTimeoutSeconds) {
    s.keyboardTimeoutSeconds = kDefaultTimeoutSeconds;
  }
  if (silence > s.keyboardTimeoutSeconds) KeyboardTimeout(door);
  if (s.minutesRemaining < kLastMinutes) TimeExpired(door);
  door.local.Cells().SetCursor(s.cursorRow, s.cursorColumn);
  const bool localSession = s.localMode && s.baudText == "LOCAL";
  if (!localSession && InRefreshWindow(silence)) RefreshLine(door);
}

}  // namespace hw
