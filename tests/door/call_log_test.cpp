// The call log: one line per call in CALLS.LOG, each saying how the call ended.
#include "door/call_log.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/door_exit.hpp"
#include "door/live_call.hpp"
#include "support/scoped_env.hpp"

namespace hwtest {
namespace {

class CallLogTest : public LiveCall {};

// A normal exit, a hang-up, a keyboard timeout and F8, each a call of its own:
// one line each, with its reason and the minutes in the door.
TEST_F(CallLogTest, EachWayOutLeavesOneLineWithItsReason) {
  struct Case {
    const char* ending;
    std::function<int()> call;
    int minutes;
  };
  const Case cases[] = {
      {"left normally", [this] { return H().Run([&] { hw::CloseDoor(D(), "Y"); }); }, 0},
      {"hung up",
       [this] {
         H().HangUpAt(65000);
         return Input(AnswerPrompt());
       },
       1},
      {"keyboard timeout",
       [this] {
         S().keyboardTimeoutSeconds = 90;
         return Input(AnswerPrompt(0));
       },
       1},
      {"thrown out by the sysop",
       [this] {
         H().SysopKeyAt(1000, std::string("\0B", 2));  // F8
         return Input(AnswerPrompt());
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    StartCall();
    ASSERT_EQ(c.call(), 0);
    const std::string log = H().Dir().Read(hw::kCallLogFile);
    EXPECT_EQ(log, "2026-03-21 " + log.substr(11, 8) + " | node 1 | JOHN DOE | COM1, ANSI, cp437 | " +
                       c.ending + " | " + std::to_string(c.minutes) + " min\r\n");
  }
}

// A node that cannot be served to monitors still plays; the log says why.
TEST_F(CallLogTest, ANodeWithoutMonitorsSaysWhyInTheLog) {
  hwtest::ScopedEnv folder("HATCHWORK_MONITOR_DIR", "DOOR.SYS");
  StartCall();
  const std::string log = H().Dir().Read(hw::kCallLogFile);
  EXPECT_EQ(log, "2026-03-21 " + log.substr(11, 8) +
                     " | node 1 | JOHN DOE | no monitors: DOOR.SYS: not a folder of this user\r\n");
}

TEST(CallLog, ControlBytesOfTheNameAreBlankedAndErrorsSayWhat) {
  hw::DoorSession s;
  s.userName = "EVE\x1b]0;owned\x07 \x7f\x82T\xe9";
  s.nodeNumber = 3;
  s.localMode = true;
  s.minutesInDoor = 12;
  EXPECT_EQ(hw::CallLogLine(s, {2026, 1, 2, 3, 4, 5, 0}, "cp437", "error 61 (Disk Full) at line 0"),
            "2026-01-02 03:04:05 | node 3 | EVE ]0;owned   \x82T\xe9 | local, plain, cp437 | "
            "error 61 (Disk Full) at line 0 | 12 min");
}

}  // namespace
}  // namespace hwtest
