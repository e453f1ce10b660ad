// Time limits while the door waits: the keyboard timeout, time running out, and
// the line refresh after a minute and after two minutes of silence.
#include "door/time_check.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "door/call_log.hpp"
#include "door/live_call.hpp"
#include "serial/serial.hpp"

namespace hwtest {
namespace {

class TimeCheckTest : public LiveCall {
 protected:
  // The row of the caller's screen holding text, 0 when none does.
  int RowWith(const std::string& text) {
    for (int row = 1; row <= 24; ++row) {
      if (H().Screen().Row(row).find(text) != std::string::npos) return row;
    }
    return 0;
  }
  // What the caller saw of the goodbye: both lines, in order.
  void ExpectGoodbye() {
    const std::string got = H().CallerReceived();
    const size_t thanks = got.find("Thank you for using");
    ASSERT_NE(thanks, std::string::npos);
    EXPECT_NE(got.find("Please wait while", thanks), std::string::npos);
  }
};

struct TimeoutCase {
  const char* name;
  hw::LocalTime start;
  int16_t timeoutSeconds;  // as the session holds it before the first check
  std::string message;
  int64_t silentMs;  // how long the silence lasts before the message
};

TEST_F(TimeCheckTest, KeyboardTimeoutSaysGoodbyeAndWritesTheDropFile) {
  const TimeoutCase cases[] = {
      {"the usual five minutes",
       {2026, 3, 21, 14, 3, 0, 0},
       0,
       "Keyboard timeout after 5.0 minutes . . .",
       301000},
      {"a minute and a half",
       {2026, 3, 21, 14, 3, 0, 0},
       90,
       "Keyboard timeout after 1.50 minutes . . .",
       91000},
      {"silence across midnight",
       {2026, 3, 21, 23, 58, 0, 0},
       0,
       "Keyboard timeout after 5.0 minutes . . .",
       301000},
      // The message's 3 seconds run into a minute no status slot has counted.
      {"the goodbye in a new minute",
       {2026, 3, 21, 14, 3, 0, 0},
       117,
       "Keyboard timeout after 1.95 minutes . . .",
       118000},
  };
  for (const TimeoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartCall(c.start);
    S().keyboardTimeoutSeconds = c.timeoutSeconds;
    int64_t shownAt = -1;
    const int64_t entered = H().Clock().ElapsedMs();
    D().stepBoundary = [&, inner = D().stepBoundary](hw::Door& door) {
      // Looked for on the sysop's screen, which shows the same line.
      for (int row = 1; row <= 23 && shownAt < 0; ++row) {
        if (H().LocalRow(row).find("Keyboard timeout") != std::string::npos) {
          shownAt = H().Clock().ElapsedMs() - entered;
        }
      }
      if (inner) inner(door);
    };
    ASSERT_EQ(Input(AnswerPrompt(0)), 0);
    EXPECT_GE(shownAt, c.silentMs);
    EXPECT_LT(shownAt, c.silentMs + 1000);
    const int row = RowWith(c.message);
    ASSERT_GT(row, 0);
    // Centred for an ANSI caller.
    EXPECT_EQ(H().Screen().Text(row, static_cast<int>(80 - c.message.size()) / 2,
                                static_cast<int>(c.message.size())),
              c.message);
    ExpectGoodbye();
    const int64_t minutes = (c.silentMs + 3000) / 60000;
    EXPECT_EQ(DoorSysLine(19), std::to_string(45 - minutes));
    EXPECT_NE(H().Dir().Read(hw::kCallLogFile).find(" | " + std::to_string(minutes) + " min\r\n"),
              std::string::npos)
        << "the call log and the drop file give the same minutes";
  }
}

// The time of day jumps 10 s into the wait: an NTP step, the sysop setting the
// clock, a daylight-saving change, midnight. The call goes on: the answer's
// time limit, the silence and the time left count real seconds.
TEST_F(TimeCheckTest, ClockStepsAreNoSilence) {
  const struct {
    const char* name;
    hw::LocalTime start;
    int64_t stepMs;
  } cases[] = {
      {"back 1 s", {2026, 3, 21, 14, 3, 0, 0}, -1'000},
      {"back 2 s", {2026, 3, 21, 14, 3, 0, 0}, -2'000},
      {"back 5 s", {2026, 3, 21, 14, 3, 0, 0}, -5'000},
      {"back an hour", {2026, 3, 21, 14, 3, 0, 0}, -3'600'000},
      {"forward 30 s", {2026, 3, 21, 14, 3, 0, 0}, 30'000},
      // Europe/Berlin: 02:00 becomes 03:00 in March, 03:00 becomes 02:00 in October.
      {"summer time begins", {2026, 3, 29, 1, 59, 45, 0}, 3'600'000},
      {"summer time ends", {2026, 10, 25, 2, 59, 45, 0}, -3'600'000},
      {"midnight", {2026, 3, 21, 23, 59, 45, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartCall(c.start);
    const int64_t entered = H().Clock().ElapsedMs();
    H().Clock().At(entered + 10'000, [&] { H().Clock().StepWallMs(c.stepMs); });

    ASSERT_EQ(Input(AnswerPrompt(120)), -1) << "the call ended at the step";
    EXPECT_EQ(S().inputText, "-1");
    const int64_t answered = H().Clock().ElapsedMs() - entered;
    EXPECT_GE(answered, 120'000);
    EXPECT_LE(answered, 121'000);

    // Nothing typed since the start: the timeout comes after 300 real seconds,
    // then its 3-second message; the time left written back is real too.
    ASSERT_EQ(Input(AnswerPrompt(0)), 0);
    const int64_t ended = H().Clock().ElapsedMs() - entered;
    EXPECT_GE(ended, 303'000);
    EXPECT_LT(ended, 305'000);
    EXPECT_GT(RowWith("Keyboard timeout after 5.0 minutes . . ."), 0);
    EXPECT_EQ(DoorSysLine(19), "40");
  }
}

TEST_F(TimeCheckTest, LocalSessionIsNeverRefreshedButStillTimesOut) {
  StartCall();
  H().Door().serial.Close();
  H().Door().carrierArmed = false;
  // A sysop-only session: no line at all, so a refresh would have to open one.
  ASSERT_EQ(H().Run([&] { hw::OpenDoor(D(), "LOCAL"); }), -1);
  ASSERT_FALSE(D().serial.IsOpen());
  D().stepBoundary = [&, inner = D().stepBoundary](hw::Door& door) {
    EXPECT_FALSE(door.serial.IsOpen()) << "a local session opened a line";
    if (inner) inner(door);
  };
  EXPECT_EQ(Input(AnswerPrompt(0)), 0);
  bool timedOut = false, returned = false;
  for (int row = 1; row <= 23; ++row) {
    timedOut |= H().LocalRow(row).find("Keyboard timeout after 5.0 minutes") != std::string::npos;
    returned |= H().LocalRow(row).find("Returning you to DOS") != std::string::npos;
  }
  EXPECT_TRUE(timedOut);
  EXPECT_TRUE(returned);
  EXPECT_EQ(S().minutesLeft, 999);
}

struct ExpiryCase {
  const char* name;
  int minutes;
  int sysopDownKeys;
  std::string minutesWritten;
};

TEST_F(TimeCheckTest, TimeRunningOutEndsTheCall) {
  const ExpiryCase cases[] = {
      {"one minute left at the door", 1, 0, "1"},
      {"the sysop takes the time away", 45, 9, "0"},
  };
  for (const ExpiryCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartCall({2026, 3, 21, 14, 3, 0, 0}, c.minutes);
    for (int i = 0; i < c.sysopDownKeys; ++i)
      H().SysopKeyAt(1000 + 100 * i, hw::ExtendedKey(hw::kKeyDown));
    ASSERT_EQ(Input(AnswerPrompt()), 0);
    EXPECT_LT(H().Clock().ElapsedMs(), 3000);
    EXPECT_GT(RowWith("Sorry, but your time has expired!"), 0);
    ExpectGoodbye();
    EXPECT_EQ(DoorSysLine(19), c.minutesWritten);
  }
}

bool InRefreshWindow(int64_t seconds, int64_t slack) {
  return (seconds >= 50 && seconds <= 55 + slack) || (seconds >= 110 && seconds <= 115 + slack);
}

TEST_F(TimeCheckTest, HandedLineIsNeverClosedNorWokenForTheRefreshWindows) {
  StartCall();
  const int64_t entered = H().Clock().ElapsedMs();
  constexpr int64_t kTypedAtMs = 117000;
  // Seconds of silence at which the door woke before the caller typed.
  std::vector<int64_t> wokeAt;
  D().serial.Close();
  D().serial.OpenWith(hw::MakeFdBackend(H().LineFd(), H().LineFd(), false, true));
  D().stepBoundary = [&, inner = D().stepBoundary](hw::Door& door) {
    EXPECT_TRUE(door.serial.IsOpen()) << "a handed line is never closed";
    const int64_t ms = H().Clock().ElapsedMs() - entered;
    // Only the status line's 30-second slots wake a door whose caller is silent.
    if (ms < kTypedAtMs && hw::SecondsOfDay(door.clock.Now()) % 30 != 0)
      wokeAt.push_back(ms / 1000);
    if (inner) inner(door);
  };
  H().CallerTypesAt(entered + kTypedAtMs, "hi\r");
  ASSERT_EQ(Input(AnswerPrompt(0)), -1);
  EXPECT_EQ(S().inputText, "hi");
  EXPECT_TRUE(D().carrierArmed);
  EXPECT_EQ(wokeAt, std::vector<int64_t>{});
}

TEST_F(TimeCheckTest, DeviceLineIsReopenedAndTheCallGoesOn) {
  StartCall();
  const std::string device = ptsname(H().CallerFd());
  setenv("HATCHWORK_COM1", device.c_str(), 1);
  D().serial.Close();
  D().serial.OpenWith(hw::MakeTtyBackend(device, 3));
  // Seconds of silence at which the line was seen closed (during the wait
  // between closing and reopening).
  std::vector<int64_t> closedAt;
  const int64_t entered = H().Clock().ElapsedMs();
  D().stepBoundary = [&, inner = D().stepBoundary](hw::Door& door) {
    if (!door.serial.IsOpen()) closedAt.push_back((H().Clock().ElapsedMs() - entered) / 1000);
    if (inner) inner(door);
  };
  H().CallerTypesAt(entered + 117000, "hi\r");
  ASSERT_EQ(Input(AnswerPrompt(0)), -1);
  EXPECT_EQ(S().inputText, "hi");
  EXPECT_TRUE(D().serial.IsOpen());
  EXPECT_TRUE(D().carrierArmed);
  EXPECT_FALSE(S().localMode);
  ASSERT_FALSE(closedAt.empty());
  // Each refresh takes its two seconds, so a window sees up to three or four.
  for (int64_t s : closedAt) EXPECT_TRUE(InRefreshWindow(s, 3)) << s;
  EXPECT_LE(closedAt.size(), 8u);
}

}  // namespace
}  // namespace hwtest
