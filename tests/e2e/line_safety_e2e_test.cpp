// The real program on lines that must not reach the sysop's side or stall it:
// the caller's pty that is also the door's controlling terminal, a local
// session whose terminal goes away, a FIFO where the drop file should be.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/errors.hpp"
#include "support/caller_terminal.hpp"
#include "support/door_harness.hpp"
#include "support/door_process.hpp"
#include "support/temp_dir.hpp"
#include "support/tmux_session.hpp"

namespace hwtest {
namespace {

constexpr std::chrono::milliseconds kGenerous{10000};

// True while the process runs (a zombie has ended).
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

class LineSafetyE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(std::string(ZQ_BINARY_DIR) + "/zqtrivia"));
    WriteStandInInstallation(dir_);
    doorSysInode_ = dir_.Inode("DOOR.SYS");
  }

  TempDir dir_{false};
  unsigned long doorSysInode_ = 0;
};

// The caller's pty is fd:3 and the door's controlling terminal: the door must
// run headless. A shell that ran would answer the echo line with SHELL_42.
TEST_F(LineSafetyE2E, CallerOnTheControllingTerminalNeverReachesTheSysopSide) {
  // Large enough for a console to draw its status rows there.
  CallerTerminal caller(25, 80);
  const winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
  ASSERT_EQ(ioctl(caller.Slave(), TIOCSWINSZ, &size), 0);
  DoorProcess door({.workDir = dir_.Path(),
                    .args = {"DOOR.CFG"},
                    .env = {"HATCHWORK_COM1=fd:3", "TERM=xterm", "SHELL=/bin/sh"},
                    .log = dir_.File("door.log"),
                    .controllingTerminal = caller.SlavePath()});
  ASSERT_TRUE(caller.WaitForReceived("Your choice please")) << dir_.Read("door.log");
  const std::string f5 = "\x1b[15~", rights = "\x1b[C\x1b[C\x1bOC\x1b[C\x1b[C";
  caller.Type(f5 + rights + "Y\r");
  ASSERT_TRUE(caller.WaitForText(23, "Press (ENTER) to Continue")) << caller.Screen();
  caller.Type(f5 + rights + "\r");
  ASSERT_TRUE(caller.WaitForText(4, "Welcome To Gloam-Strider Trivia")) << caller.Screen();
  // At the menu the door echoes what is typed: the line reached its input
  // routine, not a shell.
  const std::string echo = "echo SHELL_$((6*7))";
  caller.Type(f5 + rights + echo);
  ASSERT_TRUE(caller.WaitForText(22, echo));
  caller.Type("\r");
  caller.HangUp();
  EXPECT_EQ(door.WaitForExit(), 0);

  const std::string got = caller.Received();
  EXPECT_EQ(got.find("SHELL_42"), std::string::npos) << got;
  // The status rows, a console's size message, ncurses taking the screen.
  for (const char* statusText : {"HOME=Help", "Sec(", "JOHN DOE", "sysop console", "\x1b[?1049h"}) {
    EXPECT_EQ(got.find(statusText), std::string::npos) << statusText << " in " << got;
  }
  const std::string doorSys = dir_.Read("DOOR.SYS");
  ASSERT_NE(dir_.Inode("DOOR.SYS"), doorSysInode_) << "DOOR.SYS was not written back";
  EXPECT_EQ(NthLine(doorSys, 15), "100");
}

// The sysop closes the terminal of a local session: the door ends by itself.
TEST_F(LineSafetyE2E, LocalSessionEndsWhenItsTerminalGoes) {
  HW_SKIP_WITHOUT_TMUX();
  TmuxSession console(
      {.command = {std::string(ZQ_BINARY_DIR) + "/zqtrivia", "LOCAL"}, .workDir = dir_.Path()});
  ASSERT_TRUE(console.WaitForText("SysOp")) << console.Capture();
  const pid_t pid = console.ProgramPid();
  ASSERT_GT(pid, 0);
  console.Tmux({"kill-pane", "-t", "main"});
  EXPECT_TRUE(PollUntil([&] { return !Running(pid); }, kGenerous)) << "the door stayed";
}

// A FIFO would hold open() for ever; the door refuses it with its usual report.
TEST_F(LineSafetyE2E, FifoAsTheDropFileIsRefused) {
  ASSERT_EQ(unlink(dir_.File("DOOR.SYS").c_str()), 0);
  ASSERT_EQ(mkfifo(dir_.File("DOOR.SYS").c_str(), 0644), 0);
  DoorProcess door({.workDir = dir_.Path(), .args = {"DOOR.CFG"}, .log = dir_.File("door.log")});
  EXPECT_EQ(door.WaitForExit(kGenerous), hw::kExitErrorReport);
  EXPECT_EQ(dir_.Read("HATCHW.ERR").substr(0, 25), "Hatchwork: ERROR #  53  i") << dir_.Read(
      "door.log");
}

}  // namespace
}  // namespace hwtest
