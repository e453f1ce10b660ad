// The real program during a call: the caller on a pseudo-terminal made here
// (the door opens its slave as COM1), the sysop's console inside tmux on a
// private socket. The sysop's F8 and the caller's hang-up both end the call with
// the drop file written back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/caller_terminal.hpp"
#include "support/door_harness.hpp"
#include "support/temp_dir.hpp"
#include "support/tmux_session.hpp"

namespace hwtest {
namespace {

std::string DoorSys(int minutes) {
  // Written with bare LF line ends: the door writes CR LF, which shows the
  // file was written back.
  std::string text;
  for (const std::string& line : DoorSysLines("JOHN DOE", minutes, true)) text += line + "\n";
  return text;
}

std::string Line(const std::string& text, size_t n) {
  std::istringstream in(text);
  std::string line;
  for (size_t i = 1; std::getline(in, line); ++i) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (i == n) return line;
  }
  return "";
}

class LiveSessionE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    HW_SKIP_WITHOUT_TMUX();
    binary_ = std::string(ZQ_BINARY_DIR) + "/zqtrivia";
    ASSERT_TRUE(std::filesystem::exists(binary_)) << binary_ << " is not built";
    dir_.Write("DOOR.SYS", DoorSys(45));
    doorSysInode_ = dir_.Inode("DOOR.SYS");
    dir_.Write("DOOR.CFG", "DOOR.SYS\r\nTHE TEST BBS\r\nSAM\r\nSYSOP\r\n");
    dir_.Write("SYSOP.CFG", "ANSI.BLT\r\nPLAIN.BLT\r\nx\r\nx\r\nx\r\nx\r\n");
    for (const char* screen : {"0001.DAT", "0002.DAT", "0005.DAT", "0006.DAT", "0009.DAT"}) {
      dir_.Write(screen, std::string("[") + screen + "]");
    }
    dir_.Write("HELP.DAT", "HELP\r\n");
    dir_.Write("ZQ.DAT", "");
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
    const std::string row25 = Line(console_->Capture(), 25);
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
  const std::string left = Line(doorSys, 19);
  EXPECT_TRUE(left == "55" || left == "54") << left;
}

TEST_F(LiveSessionE2E, CallerHangingUpEndsTheCallWithTheDropFileWritten) {
  ASSERT_TRUE(WaitForPrompt()) << caller_.Received();
  caller_.HangUp();

  EXPECT_EQ(WaitForExit(), 0);
  const std::string doorSys = Read(dir_.File("DOOR.SYS"));
  EXPECT_NE(dir_.Inode("DOOR.SYS"), doorSysInode_) << "DOOR.SYS was not written back";
  const std::string left = Line(doorSys, 19);
  EXPECT_TRUE(left == "45" || left == "44") << left;
}

}  // namespace
}  // namespace hwtest
