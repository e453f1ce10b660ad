// Time limits while the door waits: the keyboard timeout, time running out, and
// the line refresh after a minute and after two minutes of silence.
#include "door/time_check.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/live_call.hpp"
#include "platform/keys.hpp"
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

TEST(SecondsBetween, CountsAcrossMidnight) {
  struct Case {
    int32_t from, to, expected;
  } cases[] = {{100, 400, 300}, {86390, 10, 20}, {5, 5, 0}, {0, 86399, 86399}};
  for (const Case& c : cases) EXPECT_EQ(hw::SecondsBetween(c.from, c.to), c.expected);
}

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
    EXPECT_EQ(DoorSysLine(19), std::to_string(45 - (c.silentMs + 3000) / 60000));
  }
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

struct RefreshCase {
  const char* name;
  bool handedLine;  // the line is an inherited descriptor (else a device path)
};

TEST_F(TimeCheckTest, LineRefreshAfterSilenceKeepsTheCallGoing) {
  for (const RefreshCase c :
       {RefreshCase{"inherited descriptor", true}, RefreshCase{"device reopened", false}}) {
    SCOPED_TRACE(c.name);
    StartCall();
    std::string device;
    if (!c.handedLine) {
      device = ptsname(H().CallerFd());
      setenv("HATCHWORK_COM1", device.c_str(), 1);
      D().serial.Close();
      D().serial.OpenWith(hw::MakeTtyBackend(device, 3));
    }
    // Seconds of silence at which the line was seen closed.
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
    if (c.handedLine) {
      EXPECT_TRUE(closedAt.empty());
      EXPECT_EQ(D().serial.PollFd(), H().LineFd());
    } else {
      ASSERT_FALSE(closedAt.empty());
      for (int64_t s : closedAt) {
        EXPECT_TRUE((s >= 50 && s <= 58) || (s >= 110 && s <= 118)) << s;
      }
      EXPECT_LE(closedAt.size(), 8u);
    }
  }
}

}  // namespace
}  // namespace hwtest
