// The call log: one line per call in CALLS.LOG, each saying how the call ended.
#include "door/call_log.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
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
    EXPECT_EQ(log, "2026-03-21 " + log.substr(11, 8) +
                       " | node 1 | JOHN DOE | COM1, ANSI, cp437 | " + c.ending + " | " +
                       std::to_string(c.minutes) + " min\r\n");
  }
}

// A node whose monitor folder is not a folder of the door's user still plays;
// the log says why it had no monitor.
TEST_F(CallLogTest, ANodeWithoutMonitorsSaysWhyInTheLog) {
  hwtest::ScopedEnv folder("HATCHWORK_MONITOR_DIR", "DOOR.SYS");
  StartCall();
  ASSERT_EQ(H().Run([&] { hw::CloseDoor(D(), "Y"); }), 0);
  const std::string log = H().Dir().Read(hw::kCallLogFile);
  EXPECT_NE(log.find(" | no monitor: DOOR.SYS: not a folder of this user\r\n"), std::string::npos)
      << log;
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

// The line as the log and the monitor list name it: a DOOR32.SYS handle or
// standard input/output is named so, not as the COM1 it stands in for.
TEST(CallLog, TheLineIsNamedAsTheDoorTookIt) {
  struct Case {
    const char* what;
    std::function<void(hw::DoorSession&)> set;
    const char* com1;  // HATCHWORK_COM1, or null
    const char* longName;
    const char* shortName;
  };
  const Case cases[] = {
      {"a port", [](auto& s) { s.comPort = 2; }, nullptr, "COM2", "COM2 38400"},
      {"/FD", [](auto& s) { s.useFossil = true; }, nullptr, "standard input/output", "stdio"},
      {"DOOR32.SYS standard input/output", [](auto& s) { s.callerLine = "stdio"; }, nullptr,
       "standard input/output", "stdio"},
      {"DOOR32.SYS handle", [](auto& s) { s.callerLine = "fd:1234"; }, nullptr, "socket 1234",
       "socket 1234"},
      {"HATCHWORK_COM1 over the handle", [](auto& s) { s.callerLine = "fd:1234"; }, "/dev/ttyS3",
       "COM1", "COM1 38400"},
      {"local", [](auto& s) { s.localMode = true; }, nullptr, "local", "local"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv com1("HATCHWORK_COM1", c.com1 ? std::optional<std::string>(c.com1) : std::nullopt);
    hw::DoorSession s;
    s.comPort = 1;
    s.baudText = "38400 ";
    c.set(s);
    EXPECT_EQ(hw::CallerLineName(s, hw::LineNameForm::kLong), c.longName);
    EXPECT_EQ(hw::CallerLineName(s, hw::LineNameForm::kShort), c.shortName);
  }
  hw::DoorSession s;
  s.userName = "JO";
  s.callerLine = "stdio";
  EXPECT_EQ(hw::CallLogLine(s, {2026, 1, 2, 3, 4, 5, 0}, "utf8", "hung up",
                            "no monitor: monitor/node2: another door is serving this node"),
            "2026-01-02 03:04:05 | node 0 | JO | standard input/output, plain, utf8 | hung up | "
            "0 min | no monitor: monitor/node2: another door is serving this node");
}

}  // namespace
}  // namespace hwtest
