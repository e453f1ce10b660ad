// scripts/play.sh in the common 80 x 24 terminal: it says how to leave, runs the
// door in its own 80 x 25 tmux session shown in the terminal, and the game is
// played to its menu and left with E. It builds in the suite's own build folder
// (up to date by now) and plays in a temporary folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"
#include "support/tmux_session.hpp"

namespace hwtest {
namespace {

TEST(PlayScriptE2e, AnEightyByTwentyFourTerminalReachesTheMenuAndLeavesWithE) {
  HW_SKIP_WITHOUT_TMUX();
  TempDir dir(false);
  TmuxSession terminal({.command = {"bash", std::string(ZQ_SOURCE_DIR) + "/scripts/play.sh"},
                        .env = {std::string("BUILD_DIR=") + ZQ_BINARY_DIR,
                                "PLAY_DIR=" + dir.File("play")},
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
}

}  // namespace
}  // namespace hwtest
