// scripts/play.sh in the common 80 x 24 terminal: it says how to leave, runs the
// door in its own 80 x 25 tmux session shown in the terminal, and the game is
// played to its menu and left with E. It builds in the suite's own build folder
// (up to date by now) and plays in a temporary folder, on a machine that seems
// to have none of its packages: it asks for what playing needs and nothing of
// the test suite's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"
#include "support/tmux_session.hpp"

namespace hwtest {
namespace {

// A dpkg-query that finds nothing installed and an apt-get that only notes what
// it was asked to do, first on the PATH.
std::string FakePackageTools(const TempDir& dir) {
  const std::string bin = dir.File("bin");
  std::filesystem::create_directory(bin);
  dir.Write("bin/dpkg-query", "#!/bin/sh\nexit 1\n");
  dir.Write("bin/apt-get", "#!/bin/sh\necho \"$*\" >> " + ShellQuote(dir.File("apt.log")) + "\n");
  for (const char* tool : {"dpkg-query", "apt-get"}) {
    chmod((bin + "/" + tool).c_str(), 0755);
  }
  return "PATH=" + bin + ":" + std::getenv("PATH");
}

TEST(PlayScriptE2e, AnEightyByTwentyFourTerminalReachesTheMenuAndLeavesWithE) {
  HW_SKIP_WITHOUT_TMUX();
  TempDir dir(false);
  // Through env: tmux puts its own PATH in a new session's environment.
  TmuxSession terminal(
      {.command = {"env", FakePackageTools(dir), "bash",
                   std::string(ZQ_SOURCE_DIR) + "/scripts/play.sh"},
       .env = {std::string("BUILD_DIR=") + ZQ_BINARY_DIR, "PLAY_DIR=" + dir.File("play")},
       .cols = 80,
       .rows = 24});
  ASSERT_TRUE(terminal.Started());
  // A build that has something to do may take minutes on a loaded machine.
  ASSERT_TRUE(terminal.WaitForText("Press Enter to start.", std::chrono::minutes(5)));
  // The whole history of the pane: the build's lines have scrolled the first ones away.
  const std::string before = terminal.Tmux({"capture-pane", "-p", "-J", "-S", "-", "-t", "main"});
  EXPECT_NE(before.find("Building zqtrivia and zqtool"), std::string::npos) << before;
  EXPECT_NE(before.find("To leave: E"), std::string::npos) << before;
  EXPECT_NE(before.find("or F8 at any time"), std::string::npos) << before;
  EXPECT_NE(before.find("80 x 25 tmux session"), std::string::npos) << before;
  terminal.SendKeys({"Enter"});

  ASSERT_TRUE(terminal.WaitForText("Press (ENTER) to Continue"));
  terminal.SendKeys({"Enter"});
  ASSERT_TRUE(terminal.WaitForText(4, "Welcome To Gloam-Strider Trivia"));
  EXPECT_EQ(terminal.Capture().find("80 x 25"), std::string::npos) << "the door's size message";
  terminal.SendKeys({"E", "Enter"});
  ASSERT_TRUE(terminal.WaitForText("Would you like to see the Top Ten List?"));
  terminal.SendKeys({"N"});
  EXPECT_EQ(terminal.WaitForExit(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.File("play/ZQ.DAT")));

  // Only root installs; anyone else is told the line to run and play stops.
  if (geteuid() != 0) return;
  const std::string asked = dir.Read("apt.log");
  for (const char* wanted : {" g++ ", " cmake ", " libncurses-dev ", " tmux"}) {
    EXPECT_NE(asked.find(wanted), std::string::npos) << wanted << "\n" << asked;
  }
  for (const char* unwanted : {"clang", "gtest", "vterm", "telnet", "man-db", "dpkg-dev"}) {
    EXPECT_EQ(asked.find(unwanted), std::string::npos) << unwanted << "\n" << asked;
  }
}

}  // namespace
}  // namespace hwtest
