// The real program during a call: the caller on a pseudo-terminal made here
// (the door opens its slave as COM1), the sysop's console inside tmux on a
// private socket. The sysop's F8 and the caller's hang-up both end the call with
// the drop file written back, F8 also when the caller has paused the output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/caller_terminal.hpp"
#include "support/door_harness.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/tmux_session.hpp"

namespace hwtest {
namespace {

class LiveSessionE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    HW_SKIP_WITHOUT_TMUX();
    binary_ = std::string(ZQ_BINARY_DIR) + "/zqtrivia";
    ASSERT_TRUE(std::filesystem::exists(binary_)) << binary_ << " is not built";
    WriteStandInInstallation(dir_, "JOHN DOE", 45);
    doorSysInode_ = dir_.Inode("DOOR.SYS");
    console_ = std::make_unique<TmuxSession>(
        TmuxOptions{.command = {binary_, "DOOR.CFG"},
                    .workDir = dir_.Path(),
                    .env = {"HATCHWORK_COM1=" + caller_.SlavePath()}});
  }

  // The caller's terminal drains the line all along; these wait on it.
  bool WaitFor(const std::function<bool()>& cond) { return PollUntil(cond); }
  bool WaitForPrompt() { return caller_.WaitForReceived("Your choice please"); }
  // The door's exit status, -1 when it did not end.
  int WaitForExit() { return console_->WaitForExit().value_or(-1); }
  static std::string Read(const std::string& path) {
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
      char buf[4096];
      size_t n = 0;
      while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
      fclose(f);
    }
    return text;
  }

  TempDir dir_{false};
  CallerTerminal caller_;
  std::unique_ptr<TmuxSession> console_;
  std::string binary_;
  unsigned long doorSysInode_ = 0;
};

TEST_F(LiveSessionE2E, SysopF8SaysGoodbyeAndWritesTheMinutesLeft) {
  ASSERT_TRUE(WaitForPrompt()) << caller_.Received();
  ASSERT_TRUE(WaitFor([&] { return console_->Capture().find("JOHN DOE") != std::string::npos; }))
      << console_->Capture();
  // Ten more minutes first, seen on the status line.
  console_->SendKeys({"Up", "Up"});
  ASSERT_TRUE(WaitFor([&] {
    const std::string row25 = NthLine(console_->Capture(), 25);
    return row25.size() >= 73 && (row25.substr(70, 3) == " 55" || row25.substr(70, 3) == " 54");
  })) << console_->Capture();
  console_->SendKeys({"F8"});

  EXPECT_EQ(WaitForExit(), 0);
  caller_.WaitForReceived("reloads.");
  const std::string got = caller_.Received();
  const size_t thanks = got.find("Thank you for using");
  ASSERT_NE(thanks, std::string::npos);
  EXPECT_NE(got.find("reloads.", thanks), std::string::npos);
  const std::string doorSys = Read(dir_.File("DOOR.SYS"));
  EXPECT_NE(dir_.Inode("DOOR.SYS"), doorSysInode_) << "DOOR.SYS was not written back";
  const std::string left = NthLine(doorSys, 19);
  EXPECT_TRUE(left == "55" || left == "54") << left;
}

TEST_F(LiveSessionE2E, TheDoorWithItsOwnConsoleServesMonitorsToo) {
  ASSERT_TRUE(WaitForPrompt()) << caller_.Received();
  const ScopedEnv folder("HATCHWORK_MONITOR_DIR", dir_.File("monitor"));
  int status = -1;
  const std::string listing =
      RunProgram({std::string(ZQ_BINARY_DIR) + "/zqtool", "monitor"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(listing.find("JOHN DOE"), std::string::npos) << listing;

  // A key from the monitor shows on the door's own console.
  TmuxSession monitor(
      TmuxOptions{.command = {std::string(ZQ_BINARY_DIR) + "/zqtool", "monitor", "1"},
                  .workDir = dir_.Path(),
                  .rows = 26});
  ASSERT_TRUE(monitor.WaitForText(24, "JOHN DOE"));
  monitor.SendKeys({"Up"});
  EXPECT_TRUE(WaitFor([&] {
    const std::string row25 = NthLine(console_->Capture(), 25);
    return row25.size() >= 73 && (row25.substr(70, 3) == " 50" || row25.substr(70, 3) == " 49");
  })) << console_->Capture();
}

TEST_F(LiveSessionE2E, CallerHangingUpEndsTheCallWithTheDropFileWritten) {
  ASSERT_TRUE(WaitForPrompt()) << caller_.Received();
  caller_.HangUp();

  EXPECT_EQ(WaitForExit(), 0);
  const std::string doorSys = Read(dir_.File("DOOR.SYS"));
  EXPECT_NE(dir_.Inode("DOOR.SYS"), doorSysInode_) << "DOOR.SYS was not written back";
  const std::string left = NthLine(doorSys, 19);
  EXPECT_TRUE(left == "45" || left == "44") << left;
}

TEST_F(LiveSessionE2E, SysopF8EndsACallWhoseCallerPausedTheOutput) {
  ASSERT_TRUE(WaitForPrompt()) << caller_.Received();
  caller_.Type("Y\r");
  ASSERT_TRUE(caller_.WaitForReceived("[0001.DAT]"));
  caller_.Type("\r");
  ASSERT_TRUE(caller_.WaitForReceived("H = HELP"));
  // The menu is complete and the door waits for input on row 22 before the
  // caller pauses: a Ctrl-S that comes while the menu is still being sent holds
  // the door inside that output, before it reads the key typed next.
  ASSERT_TRUE(caller_.WaitForCursorRow(22));
  // Ctrl-S, then a key whose echo the paused line holds back.
  caller_.Type("\x13");
  caller_.Type("1");
  ASSERT_TRUE(WaitFor([&] {
    return NthLine(console_->Capture(), 22).find('1') != std::string::npos;
  })) << console_->Capture();
  console_->SendKeys({"F8"});
  EXPECT_EQ(console_->WaitForExit(std::chrono::seconds(10)).value_or(-1), 0);
  const std::string doorSys = Read(dir_.File("DOOR.SYS"));
  EXPECT_NE(dir_.Inode("DOOR.SYS"), doorSysInode_) << "DOOR.SYS was not written back";
}

}  // namespace
}  // namespace hwtest
