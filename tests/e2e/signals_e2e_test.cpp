// The BBS's signals and the sysop's act at once, wherever the door waits, and
// every way out leaves the caller's line as it was found.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/caller_terminal.hpp"
#include "support/door_process.hpp"
#include "support/temp_dir.hpp"
#include "support/tmux_session.hpp"

namespace hwtest {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const std::string kDoor = std::string(ZQ_BINARY_DIR) + "/zqtrivia";
const std::string kTool = std::string(ZQ_BINARY_DIR) + "/zqtool";
const std::string kSample = std::string(ZQ_SOURCE_DIR) + "/sample";
// How soon a signalled call must be over: a liveness bound, not a timing.
constexpr milliseconds kPromptly{500};

// The sample installation with its questions compiled, the caller on a pty or
// a socket, the door headless in a session of its own.
class SignalCall {
 public:
  explicit SignalCall(bool onSocket) {
    fs::copy(kSample, dir_.Path(), fs::copy_options::recursive);
    int status = -1;
    RunProgram({kTool, "compile", dir_.File("questions.txt"), dir_.File("ZQ.DAT")}, &status);
    EXPECT_EQ(status, 0);
    dropFileBefore_ = dir_.Read("DOOR.SYS");
    DoorProcessOptions options{
        .workDir = dir_.Path(), .args = {"zqtrivia.cfg"}, .log = dir_.File("door.log")};
    if (onSocket) {
      int ends[2];
      EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
      caller_ = CallerTerminal::OnSocket(ends[0]);
      options.env = {"HATCHWORK_COM1=fd:3"};
      options.handFd = ends[1];
      door_ = std::make_unique<DoorProcess>(options);
      close(ends[1]);
    } else {
      caller_ = std::make_unique<CallerTerminal>();
      // Cooked, as a BBS leaves a line for the door.
      termios cooked{};
      tcgetattr(caller_->Slave(), &cooked);
      cooked.c_lflag |= ECHO | ICANON | ISIG;
      cooked.c_oflag |= OPOST;
      tcsetattr(caller_->Slave(), TCSANOW, &cooked);
      tcgetattr(caller_->Slave(), &lineBefore_);
      options.env = {"HATCHWORK_COM1=" + caller_->SlavePath()};
      door_ = std::make_unique<DoorProcess>(options);
    }
  }

  CallerTerminal& Caller() { return *caller_; }
  DoorProcess& Door() { return *door_; }
  const TempDir& Dir() const { return dir_; }
  const termios& LineBefore() const { return lineBefore_; }
  bool DropFileWrittenBack() const { return dir_.Read("DOOR.SYS") != dropFileBefore_; }
  bool MonitorSocketThere() const { return fs::exists(dir_.File("monitor/node1.sock")); }

 private:
  TempDir dir_{false};
  std::string dropFileBefore_;
  termios lineBefore_{};
  std::unique_ptr<CallerTerminal> caller_;
  std::unique_ptr<DoorProcess> door_;
};

// Brings the call to one of the door's waits.
struct Moment {
  const char* name;
  bool onSocket;
  std::function<testing::AssertionResult(CallerTerminal&)> reach;
};

testing::AssertionResult ToMenu(CallerTerminal& caller) {
  if (auto r = caller.WaitForReceived("Your choice please"); !r) return r;
  caller.Type("Y\r");
  if (auto r = caller.WaitForText(23, "Press (ENTER) to Continue"); !r) return r;
  caller.Type("\r");
  return caller.WaitForText(4, "Welcome To Gloam-Strider Trivia");
}

const Moment kMoments[] = {
    {"the ANSI test", false, [](CallerTerminal& c) { return c.WaitForReceived("\x1b[6n"); }},
    {"the banner", false,
     [](CallerTerminal& c) {
       if (auto r = c.WaitForReceived("Your choice please"); !r) return r;
       c.Type("Y\r");
       return c.WaitForReceived("Stand By");
     }},
    {"the verdict", false,
     [](CallerTerminal& c) {
       if (auto r = ToMenu(c); !r) return r;
       c.Type("1\r");
       if (auto r = c.WaitForText(21, "YOUR ANSWER =====>"); !r) return r;
       c.Type("A\r");
       // Either verdict: the bell comes with WRONG only, the wait with both.
       for (int tries = 0; tries < 200; ++tries) {
         const std::string got = c.Received();
         if (got.find("CORRECT") != std::string::npos || got.find("WRONG") != std::string::npos) {
           return testing::AssertionSuccess();
         }
         std::this_thread::sleep_for(milliseconds(20));
       }
       return testing::AssertionFailure() << "no verdict: " << c.Screen();
     }},
    {"the closing screens", false,
     [](CallerTerminal& c) {
       if (auto r = ToMenu(c); !r) return r;
       c.Type("E\r");
       return c.WaitForReceived("Thanks for playing");
     }},
    {"output held with Ctrl-S", true,
     [](CallerTerminal& c) {
       if (auto r = c.WaitForReceived("Your choice please"); !r) return r;
       c.Type("\x13Y");  // the echo of Y waits for Ctrl-Q
       std::this_thread::sleep_for(milliseconds(200));
       return testing::AssertionSuccess();
     }},
};

class SignalsE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kDoor)) << kDoor;
    ASSERT_TRUE(fs::exists(kTool)) << kTool;
  }
};

// SIGTERM and SIGHUP end the call as a hang-up does: the drop file written
// back, exit status 0. SIGINT stops the door: no drop file, the signal's own
// end. Each ends at once, with its line in CALLS.LOG and no monitor socket left.
TEST_F(SignalsE2e, EverySignalEndsEveryWaitAtOnce) {
  const struct {
    int sig;
    const char* ending;
    int status;
    bool writtenBack;
  } signals[] = {{SIGTERM, "ended by the BBS (SIGTERM)", 0, true},
                 {SIGHUP, "hung up (SIGHUP)", 0, true},
                 {SIGINT, "stopped by SIGINT", 128 + SIGINT, false}};
  for (const Moment& moment : kMoments) {
    // The three calls of one moment at once, each on its own thread.
    std::vector<std::thread> calls;
    for (const auto& s : signals) {
      calls.emplace_back([&moment, s] {
        SCOPED_TRACE(std::string(moment.name) + ", " + strsignal(s.sig));
        SignalCall call(moment.onSocket);
        ASSERT_TRUE(moment.reach(call.Caller())) << call.Dir().Read("door.log");
        // The ANSI request goes out as the line opens, the socket just after.
        ASSERT_TRUE(PollUntil([&] { return call.MonitorSocketThere(); }));
        ASSERT_EQ(kill(call.Door().Pid(), s.sig), 0);
        EXPECT_EQ(call.Door().WaitForExit(kPromptly), s.status);
        EXPECT_NE(call.Dir().Read("CALLS.LOG").find("| " + std::string(s.ending) + " |"),
                  std::string::npos)
            << call.Dir().Read("CALLS.LOG");
        EXPECT_EQ(call.DropFileWrittenBack(), s.writtenBack);
        EXPECT_FALSE(call.MonitorSocketThere());
      });
    }
    for (std::thread& t : calls) t.join();
  }
}

// A second stop signal soon after the first, which takes the last path: the
// caller's line is left as the BBS handed it over.
TEST_F(SignalsE2e, TwoStopSignalsLeaveTheCallersLineAsItWas) {
  for (const int sig : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    SignalCall call(false);
    ASSERT_TRUE(kMoments[1].reach(call.Caller()));  // the banner's wait
    ASSERT_EQ(kill(call.Door().Pid(), sig), 0);
    std::this_thread::sleep_for(milliseconds(50));
    kill(call.Door().Pid(), sig);
    ASSERT_TRUE(call.Door().WaitForExit(kPromptly).has_value());
    termios after{};
    ASSERT_EQ(tcgetattr(call.Caller().Slave(), &after), 0);
    const termios& before = call.LineBefore();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(0, std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc));
  }
}

}  // namespace
}  // namespace hwtest
