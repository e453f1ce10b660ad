#include "platform/clock.hpp"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <stdexcept>

namespace hw {

namespace {

constexpr int64_t kMsPerSecond = 1000;

LocalTime FromTm(const std::tm& tm, int millisecond) {
  return LocalTime{.year = tm.tm_year + 1900,
                   .month = tm.tm_mon + 1,
                   .day = tm.tm_mday,
                   .hour = tm.tm_hour,
                   .minute = tm.tm_min,
                   .second = tm.tm_sec,
                   .millisecond = millisecond};
}

// The fake clock counts in UTC milliseconds since 1970 so that no time zone or
// daylight-saving change can shift the calendar it reports.
int64_t ToEpochMs(const LocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  return static_cast<int64_t>(timegm(&tm)) * kMsPerSecond + t.millisecond;
}

LocalTime FromEpochMs(int64_t ms) {
  int64_t seconds = ms / kMsPerSecond;
  int64_t rest = ms % kMsPerSecond;
  if (rest < 0) {
    rest += kMsPerSecond;
    --seconds;
  }
  const std::time_t tt = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return FromTm(tm, static_cast<int>(rest));
}

// A poll that only checks; EINTR counts as nothing ready.
int PollNow(std::span<pollfd> fds) {
  const int n = poll(fds.data(), fds.size(), 0);
  return (n < 0 && errno == EINTR) ? 0 : n;
}

}  // namespace

LocalTime RealClock::Now() {
  // localtime_r need not read TZ itself; do it once.
  static const bool zoneRead = (tzset(), true);
  (void)zoneRead;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  return FromTm(tm, static_cast<int>(ts.tv_nsec / 1000000));
}

int64_t RealClock::SteadyMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kMsPerSecond + ts.tv_nsec / 1'000'000;
}

int RealClock::Wait(std::span<pollfd> fds, int timeoutMs) {
  const int n = poll(fds.data(), fds.size(), timeoutMs);
  // A signal (SIGHUP raising the carrier flag) ends the wait early; the caller
  // checks its flags and waits again.
  if (n < 0 && errno == EINTR) return 0;
  return n;
}

// The steady reading starts a day in (a machine up for a while), on the same
// millisecond of its second as the time of day, so that both begin their
// seconds together until the time of day is stepped.
FakeClock::FakeClock(LocalTime start)
    : startEpochMs_(ToEpochMs(start)), steadyOriginMs_(86'400 * kMsPerSecond + start.millisecond) {}

LocalTime FakeClock::Now() { return FromEpochMs(startEpochMs_ + elapsedMs_); }

int64_t FakeClock::SteadyMs() { return steadyOriginMs_ + elapsedMs_; }

void FakeClock::Set(LocalTime t) {
  // Scheduled actions are relative to the elapsed time, so move the origin.
  startEpochMs_ = ToEpochMs(t) - elapsedMs_;
}

void FakeClock::At(int64_t atMs, std::function<void()> action) {
  actions_.emplace(atMs, std::move(action));
}

// Runs every action due at or before the current time, in time order. Each is
// taken out of the table before it runs, so it may schedule more or move the
// clock itself.
void FakeClock::RunDue() {
  while (!actions_.empty() && actions_.begin()->first <= elapsedMs_) {
    auto node = actions_.extract(actions_.begin());
    node.mapped()();
  }
}

void FakeClock::AdvanceMs(int64_t ms) {
  const int64_t target = elapsedMs_ + ms;
  while (!actions_.empty() && actions_.begin()->first <= target) {
    if (actions_.begin()->first > elapsedMs_) elapsedMs_ = actions_.begin()->first;
    RunDue();
  }
  if (target > elapsedMs_) elapsedMs_ = target;
}

int FakeClock::Wait(std::span<pollfd> fds, int timeoutMs) {
  int n = PollNow(fds);
  if (n != 0) return n;
  const bool unlimited = timeoutMs < 0;
  const int64_t end = elapsedMs_ + (unlimited ? 0 : timeoutMs);
  for (;;) {
    // Actions already due (scheduled for now or the past) run before time moves.
    if (!actions_.empty() && actions_.begin()->first <= elapsedMs_) {
      auto node = actions_.extract(actions_.begin());
      node.mapped()();
      n = PollNow(fds);
      if (n != 0) return n;
      continue;
    }
    if (actions_.empty() || (!unlimited && actions_.begin()->first > end)) {
      if (unlimited) {
        throw std::logic_error("FakeClock::Wait without a time limit and nothing scheduled");
      }
      if (timeoutMs == 0) return 0;
      elapsedMs_ = end;
      ++idleWaits_;
      return 0;
    }
    elapsedMs_ = actions_.begin()->first;
  }
}

int32_t SecondsOfDay(const LocalTime& t) { return t.hour * 3600 + t.minute * 60 + t.second; }

int MinuteOfDay(const LocalTime& t) { return t.hour * 60 + t.minute; }

int32_t SecondsBetween(int32_t from, int32_t to) {
  constexpr int32_t kSecondsPerDay = 86400;
  const int32_t difference = to - from;
  return difference < 0 ? difference + kSecondsPerDay : difference;
}

int MinutesBetween(int from, int to) {
  constexpr int kMinutesPerDay = 1440;
  const int difference = to - from;
  return difference < 0 ? difference + kMinutesPerDay : difference;
}

namespace {

std::string Format(const char* fmt, int a, int b, int c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

}  // namespace

std::string DateText(const LocalTime& t) {
  return Format("%02d-%02d-%04d", t.month, t.day, t.year);
}

std::string TimeText(const LocalTime& t) {
  return Format("%02d:%02d:%02d", t.hour, t.minute, t.second);
}

std::string HourMinuteText(const LocalTime& t) { return TimeText(t).substr(0, 5); }

int MsToNextSecond(const LocalTime& t) { return 1000 - t.millisecond; }

namespace {

int MsUntilSecondsPassFrom(int64_t msIntoSecond, int64_t seconds) {
  if (seconds <= 0) return 0;
  constexpr int64_t kLongestWaitMs = 86'400 * kMsPerSecond;
  const int64_t ms = seconds * kMsPerSecond - msIntoSecond;
  return static_cast<int>(ms < kLongestWaitMs ? ms : kLongestWaitMs);
}

}  // namespace

int MsUntilSecondsPass(const LocalTime& t, int64_t seconds) {
  return MsUntilSecondsPassFrom(t.millisecond, seconds);
}

int MsUntilSteadySecondsPass(int64_t steadyMs, int64_t seconds) {
  return MsUntilSecondsPassFrom(steadyMs % kMsPerSecond, seconds);
}

int64_t MinuteStartSteadyMs(const LocalTime& now, int64_t steadyMs) {
  return steadyMs - (now.second * kMsPerSecond + now.millisecond);
}

int64_t MinutesSince(int64_t minuteStartSteadyMs, int64_t steadyMs) {
  constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;
  const int64_t ms = steadyMs - minuteStartSteadyMs;
  return ms < 0 ? 0 : ms / kMsPerMinute;
}

}  // namespace hw
