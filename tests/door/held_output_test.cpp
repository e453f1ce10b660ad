// A caller who pauses the output (Ctrl-S, XOFF, on a terminal line) cannot
// freeze the door: the sysop's keys, the keyboard timeout and the status line
// go on while the output is held, and Ctrl-Q lets it go on where it stopped.
#include "door/held_output.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/keys.hpp"
#include "door/live_call.hpp"

namespace hwtest {
namespace {

const std::string kXoff = "\x13", kXon = "\x11";

class HeldOutputTest : public LiveCall {
 protected:
  bool LocalScreenShows(const std::string& text) {
    for (int row = 1; row <= 25; ++row) {
      if (H().LocalRow(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(HeldOutputTest, SysopF8EndsTheCallAtOnceAndTheDropFileIsWritten) {
  const struct {
    const char* name;
    std::string typedAfterXoff;  // "" : nothing is being sent when F8 comes
  } cases[] = {{"an echo held in Send", "a"}, {"held while the door waits for a key", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartCall();
    H().CallerTypesAt(1000, kXoff);
    if (!c.typedAfterXoff.empty()) H().CallerTypesAt(2000, c.typedAfterXoff);
    // Keys of the sysop's own side act at once: five more minutes.
    H().SysopKeyAt(3000, hw::ExtendedKey(hw::kKeyUp));
    H().SysopKeyAt(5000, hw::ExtendedKey(hw::kKeyF8));
    ASSERT_EQ(Input(AnswerPrompt(0)), 0);
    EXPECT_LT(H().Clock().ElapsedMs(), 7000);
    EXPECT_EQ(DoorSysLine(19), "50");
    EXPECT_TRUE(LocalScreenShows("Thank you for using"));
    // The held output and the goodbye lines were dropped, not sent later.
    EXPECT_EQ(H().CallerReceived().find("Thank you for using"), std::string::npos);
  }
}

TEST_F(HeldOutputTest, HeldOutputIsSilenceForTheKeyboardTimeout) {
  StartCall();
  H().CallerTypesAt(1000, kXoff);
  H().CallerTypesAt(2000, "a");  // its echo is held; nothing after it is read
  H().CallerTypesAt(100000, "bcd");
  ASSERT_EQ(Input(AnswerPrompt(0)), 0);
  // 300 silent seconds after the key at 2 s, then the message's 3 seconds.
  EXPECT_GE(H().Clock().ElapsedMs(), 303000);
  EXPECT_LT(H().Clock().ElapsedMs(), 308000);
  EXPECT_TRUE(LocalScreenShows("Keyboard timeout after 5.0 minutes . . ."));
  EXPECT_EQ(DoorSysLine(19), "40");
}

TEST_F(HeldOutputTest, CtrlQLetsTheOutputGoOnWithTheSysopsTyping) {
  StartCall();
  H().CallerTypesAt(1000, kXoff);
  H().CallerTypesAt(2000, "a");
  // Typing waits for the input routine, which takes it once output flows.
  H().SysopKeyAt(3000, "b");
  H().CallerTypesAt(10000, kXon);
  H().CallerTypesAt(11000, "c\r");
  ASSERT_EQ(Input(AnswerPrompt(0)), -1);
  EXPECT_EQ(S().inputText, "abc");
  EXPECT_EQ(H().Screen().Text(21, 4, 22), "YOUR ANSWER =====> abc");
  EXPECT_EQ(H().LocalText(21, 4, 22), "YOUR ANSWER =====> abc");
}

TEST_F(HeldOutputTest, AHangUpWhileTheOutputIsHeldEndsTheCall) {
  StartCall();
  H().CallerTypesAt(1000, kXoff);
  H().CallerTypesAt(2000, "a");
  H().HangUpAt(60500);
  ASSERT_EQ(Input(AnswerPrompt(0)), 0);
  EXPECT_LT(H().Clock().ElapsedMs(), 61500);
  EXPECT_NE(H().LocalRow(10).find("Carrier lost ..."), std::string::npos);
}

}  // namespace
}  // namespace hwtest
