#include "door/time_check.hpp"

#include <algorithm>
#include <string>

#include "door/call_log.hpp"
#include "door/door_exit.hpp"
#include "door/open_door.hpp"
#include "platform/clock.hpp"
#include "platform/numbers.hpp"
#include "screen/local_video.hpp"
#include "screen/status_line.hpp"
#include "screen/text_output.hpp"

namespace hw {
namespace {

constexpr int16_t kShortestTimeoutSeconds = 60;
constexpr int16_t kDefaultTimeoutSeconds = 300;
constexpr int16_t kTimeoutMessageSeconds = 3;
constexpr int16_t kLineReopenSeconds = 2;
constexpr int16_t kLastMinutes = 2;  // fewer minutes left than this ends the call
constexpr int32_t kStatusRefreshSeconds = 30;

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

// Seconds of silence until the next refresh falls due: at the first and the
// last second of each window (the line is watched by the door's wait all the
// time; the refresh needs no turn in between). 0: none is left.
int32_t SecondsToRefresh(int32_t silence) {
  for (const Window& w : kRefreshWindows) {
    if (silence < w.from) return w.from - silence;
    if (silence < w.to) return w.to - silence;
  }
  return 0;
}

int16_t EffectiveKeyboardTimeout(const DoorSession& s) {
  return s.keyboardTimeoutSeconds < kShortestTimeoutSeconds ? kDefaultTimeoutSeconds
                                                            : s.keyboardTimeoutSeconds;
}

// Seconds since the last key, on the steady clock: a step of the time of day
// (NTP, the sysop, daylight saving) is no silence, and midnight is no moment.
int32_t Silence(Door& door, int32_t lastKeySeconds) {
  if (lastKeySeconds < 1) return 0;
  return std::max(0, KeySecondNow(door) - lastKeySeconds);
}

bool LocalSession(const DoorSession& s) { return s.localMode && s.baudText == "LOCAL"; }

// "Keyboard timeout after 5.0 minutes . . .": whole minutes with the number's
// leading blank, then the seconds left over as hundredths of a minute.
std::string TimeoutMessage(int16_t seconds) {
  return "Keyboard timeout after" + LeadingBlankNumber(seconds / 60) + "." +
         PlainNumber(seconds % 60 * 100 / 60) + " minutes . . .";
}

[[noreturn]] void KeyboardTimeout(Door& door) {
  door.waits.callEnding = true;
  NewLines(door, 2);
  DisplayText(door, TimeoutMessage(door.session.keyboardTimeoutSeconds),
              {.fg = 12, .bg = 0, .bell = 1, .newlineAfter = 1, .centre = 1});
  WaitSeconds(door, kTimeoutMessageSeconds);
  door.callEnd = kEndedKeyboardTimeout;
  CloseDoor(door, "Y");
}

[[noreturn]] void TimeExpired(Door& door) {
  door.waits.callEnding = true;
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

int32_t KeySecondNow(Door& door) { return static_cast<int32_t>(door.clock.SteadySeconds()); }

void CheckTimeLimits(Door& door, int32_t& lastKeySeconds) {
  DoorSession& s = door.session;
  if (lastKeySeconds < 1) lastKeySeconds = KeySecondNow(door);
  s.keyboardTimeoutSeconds = EffectiveKeyboardTimeout(s);
  if (Silence(door, lastKeySeconds) > s.keyboardTimeoutSeconds) KeyboardTimeout(door);
  if (s.minutesRemaining < kLastMinutes) TimeExpired(door);
  door.local.Cells().SetCursor(s.cursorRow, s.cursorColumn);
}

void CheckTime(Door& door, int32_t& lastKeySeconds) {
  // Silence is taken once, before anything the checks themselves take time for.
  if (lastKeySeconds < 1) lastKeySeconds = KeySecondNow(door);
  const int32_t silence = Silence(door, lastKeySeconds);
  CheckTimeLimits(door, lastKeySeconds);
  if (!LocalSession(door.session) && InRefreshWindow(silence)) RefreshLine(door);
}

bool TimeLimitReached(Door& door) {
  const DoorSession& s = door.session;
  return Silence(door, s.lastKeySeconds) > EffectiveKeyboardTimeout(s) ||
         s.minutesRemaining < kLastMinutes;
}

void RefreshStatusInSlot(Door& door) {
  const int32_t now = SecondsSinceMidnight(door);
  if (now % kStatusRefreshSeconds != 0) return;
  if (door.waits.statusSlotSecond == now) return;
  door.waits.statusSlotSecond = now;
  ShowStatusLine(door);
}

int MsUntilTimeCheckDue(Door& door, bool lineCheck) {
  const DoorSession& s = door.session;
  if (s.minutesRemaining < kLastMinutes) return 0;
  const int64_t steady = door.clock.SteadyMs();
  const int32_t silence = Silence(door, s.lastKeySeconds);
  // The timeout fires once the silence is longer than the timeout.
  int32_t due = EffectiveKeyboardTimeout(s) + 1 - silence;
  // A line kept open through a refresh is only checked there, and the wait
  // watches it all the time: its windows are no reason to wake.
  if (lineCheck && !LocalSession(s) && !door.serial.KeepOpenOnRefresh()) {
    if (const int32_t refresh = SecondsToRefresh(silence); refresh > 0)
      due = std::min(due, refresh);
  }
  // The status line's slots are seconds of the day.
  const LocalTime now = door.clock.Now();
  const int32_t toSlot = kStatusRefreshSeconds - SecondsOfDay(now) % kStatusRefreshSeconds;
  return std::min(MsUntilSteadySecondsPass(steady, due), MsUntilSecondsPass(now, toSlot));
}

}  // namespace hw
