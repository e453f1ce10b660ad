/*
 * Checks the two clocks and the small time-of-day helpers. A FakeClock moves only when a test
 * advances it or waits on it, and it runs scheduled actions on the way, so hours of door time pass
 * at once and give exact numbers. Its wait tests and the RealClock one share a pipe fixture: a
 * byte written to the pipe stands for input arriving, often from inside a scheduled action. The
 * remaining tests are tables of readings with the texts and counts expected from them.
 */
#include "platform/clock.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace hw {
namespace {

// Every field of a reading, so a comparison shows what differs.
std::string Show(const LocalTime& t) {
  // The milliseconds are not padded, so 5 ms shows as ".5" and 500 ms as ".500"; different
  // readings still give different texts.
  return DateText(t) + ' ' + TimeText(t) + '.' + std::to_string(t.millisecond);
}

TEST(FakeClock, CarriesAcrossMidnightMonthsAndYears) {
  struct Case {
    LocalTime start;
    int64_t advanceMs;
    LocalTime expected;
  };
  // February tells the leap years apart: 1996 and 2000 have a 29th, 1995 and 2100 do not. In the
  // last case two hours from 22:00 reach midnight and 61001 ms more give 00:01:01.001.
  const Case cases[] = {
      {{1995, 3, 14, 23, 59, 59, 500}, 500, {1995, 3, 15, 0, 0, 0, 0}},
      {{1995, 1, 31, 23, 59, 59, 0}, 1000, {1995, 2, 1, 0, 0, 0, 0}},
      {{1995, 2, 28, 12, 0, 0, 0}, 86400000, {1995, 3, 1, 12, 0, 0, 0}},
      {{1996, 2, 28, 12, 0, 0, 0}, 86400000, {1996, 2, 29, 12, 0, 0, 0}},
      {{2000, 2, 28, 0, 0, 0, 0}, 86400000, {2000, 2, 29, 0, 0, 0, 0}},
      {{2100, 2, 28, 0, 0, 0, 0}, 86400000, {2100, 3, 1, 0, 0, 0, 0}},
      {{1995, 4, 30, 23, 30, 0, 0}, 3600000, {1995, 5, 1, 0, 30, 0, 0}},
      {{1995, 12, 31, 23, 59, 59, 999}, 1, {1996, 1, 1, 0, 0, 0, 0}},
      {{1999, 12, 31, 22, 0, 0, 0}, 7200000 + 61001, {2000, 1, 1, 0, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    FakeClock clock(c.start);
    EXPECT_EQ(Show(clock.Now()), Show(c.start));
    clock.AdvanceMs(c.advanceMs);
    EXPECT_EQ(Show(clock.Now()), Show(c.expected)) << "from " << Show(c.start);
    EXPECT_EQ(clock.ElapsedMs(), c.advanceMs);
  }
}

// Set changes the reading but not the elapsed count that actions are timed by. The action due at
// 20000 is still 10 s away after Set, so it sees 23:59:55 plus 10 s, which is 00:00:05 on the next
// day.
TEST(FakeClock, SetKeepsScheduledActionsRelativeToTheStart) {
  FakeClock clock({1995, 6, 1, 10, 0, 0, 0});
  clock.AdvanceSeconds(10);
  std::vector<LocalTime> seen;
  clock.At(20000, [&] { seen.push_back(clock.Now()); });
  clock.Set({1995, 6, 1, 23, 59, 55, 0});
  EXPECT_EQ(clock.ElapsedMs(), 10000);
  clock.AdvanceSeconds(10);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(Show(seen[0]), "06-02-1995 00:00:05.0");
}

TEST(FakeClock, AdvanceRunsDueActionsInTimeOrderAtTheirTimes) {
  FakeClock clock;
  std::vector<std::pair<char, int64_t>> ran;
  // The name is captured by value because the parameter is gone when the action runs; the clock
  // and the list outlive it.
  auto note = [&](char name) { return [&, name] { ran.emplace_back(name, clock.ElapsedMs()); }; };
  clock.At(300, note('c'));
  clock.At(100, note('a'));
  clock.At(200, [&] {
    ran.emplace_back('b', clock.ElapsedMs());
    clock.At(250, note('x'));  // scheduled by an action, still inside the advance
  });
  clock.At(5000, note('z'));
  clock.AdvanceMs(1000);
  const std::vector<std::pair<char, int64_t>> expected = {
      {'a', 100}, {'b', 200}, {'x', 250}, {'c', 300}};
  EXPECT_EQ(ran, expected);
  EXPECT_EQ(clock.ElapsedMs(), 1000);
}

// A pipe whose read end the clock waits on; the test writes to make it ready.
class PipeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    pfd_[0] = {.fd = fds_[0], .events = POLLIN, .revents = 0};
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  // The byte stays in the pipe until it is read, so every later wait finds the descriptor ready
  // too.
  void MakeReady() { ASSERT_EQ(write(fds_[1], "x", 1), 1); }
  std::span<pollfd> Fds() { return pfd_; }

  // With -1 here, TearDown's closes merely fail if pipe() did.
  int fds_[2] = {-1, -1};
  pollfd pfd_[1] = {};
};

using FakeClockWait = PipeFixture;

TEST_F(FakeClockWait, ReadyDescriptorReturnsWithoutMovingTime) {
  FakeClock clock;
  MakeReady();
  EXPECT_EQ(clock.Wait(Fds(), 5000), 1);
  EXPECT_TRUE(pfd_[0].revents & POLLIN);
  EXPECT_EQ(clock.ElapsedMs(), 0);
  EXPECT_EQ(clock.idleWaits(), 0);
}

// The action at 1500 lies beyond the 1000 ms timeout, so it must not run.
TEST_F(FakeClockWait, TimeoutMovesTimeAndCountsAnIdleWait) {
  FakeClock clock;
  bool late = false;
  clock.At(1500, [&] { late = true; });
  EXPECT_EQ(clock.Wait(Fds(), 1000), 0);
  EXPECT_EQ(clock.ElapsedMs(), 1000);
  EXPECT_EQ(clock.idleWaits(), 1);
  EXPECT_FALSE(late);
  EXPECT_EQ(clock.Wait(Fds(), 0), 0);  // a check only: no time passes
  EXPECT_EQ(clock.ElapsedMs(), 1000);
}

TEST_F(FakeClockWait, StopsAtTheActionThatMakesInputReady) {
  FakeClock clock;
  std::vector<int64_t> ranAt;
  // The first action leaves nothing readable, so the wait goes on to the second.
  clock.At(700, [&] { ranAt.push_back(clock.ElapsedMs()); });
  clock.At(1500, [&] {
    ranAt.push_back(clock.ElapsedMs());
    MakeReady();
  });
  // Due after the input arrives at 1500, so it must stay unrun although the timeout allows 5000.
  clock.At(1800, [&] { ranAt.push_back(clock.ElapsedMs()); });
  EXPECT_EQ(clock.Wait(Fds(), 5000), 1);
  EXPECT_EQ(clock.ElapsedMs(), 1500);
  EXPECT_EQ(ranAt, (std::vector<int64_t>{700, 1500}));
  EXPECT_EQ(clock.idleWaits(), 0);
}

TEST_F(FakeClockWait, ActionsScheduledByActionsAreHonoured) {
  FakeClock clock;
  clock.At(100, [&] { clock.At(400, [&] { MakeReady(); }); });
  EXPECT_EQ(clock.Wait(Fds(), 1000), 1);
  EXPECT_EQ(clock.ElapsedMs(), 400);
}

// An action due at 0 ms runs before the first look at the timeout, so the elapsed time stays 0.
TEST_F(FakeClockWait, ActionAlreadyDueRunsBeforeTimeMoves) {
  FakeClock clock;
  clock.At(0, [&] { MakeReady(); });
  EXPECT_EQ(clock.Wait(Fds(), 1000), 1);
  EXPECT_EQ(clock.ElapsedMs(), 0);
}

TEST_F(FakeClockWait, UnlimitedWaitJumpsToTheNextActionOrFails) {
  FakeClock clock;
  clock.At(90000, [&] { MakeReady(); });
  EXPECT_EQ(clock.Wait(Fds(), -1), 1);
  EXPECT_EQ(clock.ElapsedMs(), 90000);
  char c;
  // Empties the pipe. With no input and no action left, an unlimited wait could never end, so the
  // clock throws instead of hanging the test.
  ASSERT_EQ(read(fds_[0], &c, 1), 1);
  EXPECT_THROW(clock.Wait(Fds(), -1), std::logic_error);
}

using RealClockWait = PipeFixture;

TEST_F(RealClockWait, ReturnsTheReadyDescriptor) {
  RealClock clock;
  EXPECT_EQ(clock.Wait(Fds(), 0), 0);
  MakeReady();
  // The byte must be written before this wait, which has no timeout and would otherwise block for
  // good.
  EXPECT_EQ(clock.Wait(Fds(), -1), 1);
  EXPECT_TRUE(pfd_[0].revents & POLLIN);
}

TEST(TimeTexts, PiecesOfOneReading) {
  struct Case {
    LocalTime t;
    const char* date;
    const char* time;
    const char* hourMinute;
    int32_t secondsOfDay;
    int minuteOfDay;
    int msToNextSecond;
  };
  // 09:05:02 is 9 * 3600 + 5 * 60 + 2 = 32702 seconds and 9 * 60 + 5 = 545 minutes. On an exact
  // second the next one is a full 1000 ms away, never 0.
  const Case cases[] = {
      {{1995, 3, 7, 9, 5, 2, 0}, "03-07-1995", "09:05:02", "09:05", 32702, 545, 1000},
      {{2024, 12, 31, 23, 59, 59, 999}, "12-31-2024", "23:59:59", "23:59", 86399, 1439, 1},
      {{2000, 1, 1, 0, 0, 0, 250}, "01-01-2000", "00:00:00", "00:00", 0, 0, 750},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateText(c.t), c.date);
    EXPECT_EQ(TimeText(c.t), c.time);
    EXPECT_EQ(HourMinuteText(c.t), c.hourMinute);
    EXPECT_EQ(SecondsOfDay(c.t), c.secondsOfDay);
    EXPECT_EQ(MinuteOfDay(c.t), c.minuteOfDay);
    EXPECT_EQ(MsToNextSecond(c.t), c.msToNextSecond);
  }
}

TEST(RealClock, ReadsAPlausibleLocalTime) {
  RealClock clock;
  const LocalTime t = clock.Now();
  EXPECT_GE(t.year, 2020);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_LE(t.hour, 23);
  EXPECT_LE(t.millisecond, 999);
}

// An end smaller than the start means the next day: from 86390 to 10 is 10 + 86400 - 86390 = 20.
// Equal times count as 0, not as a whole day.
TEST(SecondsBetween, CountsAcrossMidnight) {
  struct Case {
    int32_t from, to, expected;
  } cases[] = {{100, 400, 300}, {86390, 10, 20}, {5, 5, 0}, {0, 86399, 86399}};
  for (const Case& c : cases) EXPECT_EQ(SecondsBetween(c.from, c.to), c.expected);
}

// The same wrap with a day of 1440 minutes: 1430 to 10 is 20.
TEST(MinutesBetween, CountsAcrossMidnight) {
  struct Case {
    int from, to, expected;
  } cases[] = {{600, 615, 15}, {1430, 10, 20}, {5, 5, 0}};
  for (const Case& c : cases) EXPECT_EQ(MinutesBetween(c.from, c.to), c.expected);
}

}  // namespace
}  // namespace hw
