#pragma once
// The door's clock: local date and time of day, a steady reading, and every
// wait.
//
// The time of day is for what is shown and written (the status line, the logs,
// the drop files); it can jump (an NTP step, the sysop setting the clock, a
// daylight-saving change). Every elapsed time (silence, the time in the door,
// the length of a wait) is measured on the steady reading, which only moves
// on at the pace of real time.
//
// All waiting goes through Clock::Wait, which blocks in poll() on the given
// descriptors for at most the given time. The fake clock used in tests never
// sleeps: when nothing is readable it moves its time forward by the timeout and
// runs the actions scheduled for that time, so whole calls run instantly.
#include <poll.h>

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

namespace hw {

struct LocalTime {
  int year = 1995, month = 1, day = 1;   // month 1..12, day 1..31
  int hour = 0, minute = 0, second = 0;  // 0..23, 0..59, 0..59
  int millisecond = 0;                   // 0..999
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  // Milliseconds on the steady clock. Its zero is no moment of the call.
  virtual int64_t SteadyMs() = 0;
  int64_t SteadySeconds() { return SteadyMs() / 1000; }
  // Waits up to timeoutMs milliseconds, or until one of fds is ready (poll
  // semantics, revents filled). Returns poll's count of ready descriptors (0 on
  // timeout). timeoutMs 0 only checks.
  virtual int Wait(std::span<pollfd> fds, int timeoutMs) = 0;
};

class RealClock final : public Clock {
 public:
  LocalTime Now() override;
  int64_t SteadyMs() override;  // CLOCK_MONOTONIC
  int Wait(std::span<pollfd> fds, int timeoutMs) override;
};

// A clock moved by hand or by the waits themselves.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(LocalTime start = {});
  LocalTime Now() override;
  // Moves on with the elapsed time only: Set and StepWallMs leave it alone.
  int64_t SteadyMs() override;
  int Wait(std::span<pollfd> fds, int timeoutMs) override;

  // The time of day jumps to t (or by ms) while no time passes: a clock
  // step. Scheduled actions stay where they are on the elapsed time.
  void Set(LocalTime t);
  void StepWallMs(int64_t ms) { startEpochMs_ += ms; }
  void AdvanceMs(int64_t ms);  // runs due actions
  void AdvanceSeconds(int64_t s) { AdvanceMs(s * 1000); }
  // Runs action when the fake time reaches `atMs` after the clock's start
  // (ElapsedMs() == atMs). Used to script a caller: bytes sent at given seconds.
  void At(int64_t atMs, std::function<void()> action);
  int64_t ElapsedMs() const { return elapsedMs_; }
  // Number of Wait calls that timed out (a measure of wake-ups in tests).
  int64_t idleWaits() const { return idleWaits_; }

 private:
  void RunDue();
  int64_t startEpochMs_;  // start as milliseconds since a fixed origin
  int64_t steadyOriginMs_;
  int64_t elapsedMs_ = 0;
  int64_t idleWaits_ = 0;
  std::multimap<int64_t, std::function<void()>> actions_;
};

// hours * 3600 + minutes * 60 + seconds of one reading.
int32_t SecondsOfDay(const LocalTime& t);
// hours * 60 + minutes.
int MinuteOfDay(const LocalTime& t);
// From one second (or minute) of the day to another, counted across midnight:
// a day is added where the difference is negative (a logon before midnight and
// a door started after it). Elapsed time is measured on the steady clock.
int32_t SecondsBetween(int32_t from, int32_t to);
int MinutesBetween(int from, int to);
// "mm-dd-yyyy", "hh:mm:ss", "hh:mm".
std::string DateText(const LocalTime& t);
std::string TimeText(const LocalTime& t);
std::string HourMinuteText(const LocalTime& t);
// Milliseconds until the next whole second begins (1..1000).
int MsToNextSecond(const LocalTime& t);
// Milliseconds from t until `seconds` whole seconds after t's own second have
// begun: 0 when seconds is 0 or less (already due). The same on the steady
// clock, whose seconds begin at its whole thousands.
int MsUntilSecondsPass(const LocalTime& t, int64_t seconds);
int MsUntilSteadySecondsPass(int64_t steadyMs, int64_t seconds);
// The steady reading at which the minute of the day of `now` began, `now` and
// `steadyMs` read together: whole minutes since then on the steady clock are
// the minute-of-day differences a clock that is never stepped would give.
int64_t MinuteStartSteadyMs(const LocalTime& now, int64_t steadyMs);
int64_t MinutesSince(int64_t minuteStartSteadyMs, int64_t steadyMs);

}  // namespace hw
