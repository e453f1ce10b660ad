// The tmux helper itself: arguments reach the program untouched by the pane's
// shell, and the program's exit status is the one recorded.
#include "support/tmux_session.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace hwtest {
namespace {

TEST(TmuxSessionTest, ArgumentsPassThroughTheShellUnchanged) {
  HW_SKIP_WITHOUT_TMUX();
  TempDir dir(false);
  const std::vector<std::string> hostile = {"it's",     "two words", "$HOME",   "`id`",
                                            "a;b && c", "\"q\"",     "back\\s", "*"};
  std::vector<std::string> command = {"printf", "[%s]"};
  command.insert(command.end(), hostile.begin(), hostile.end());
  TmuxSession pane({.command = command, .workDir = dir.Path()});
  ASSERT_TRUE(pane.Started());
  EXPECT_EQ(pane.WaitForExit(), 0);
  std::string expected;
  for (const auto& word : hostile) expected += "[" + word + "]";
  EXPECT_TRUE(pane.WaitForText(1, expected));
}

TEST(TmuxSessionTest, RecordsTheExitStatusAndKeepsItForLaterCommands) {
  HW_SKIP_WITHOUT_TMUX();
  TmuxSession pane({.command = {"sh", "-c", "exit 7"}, .afterwards = "echo after $?"});
  ASSERT_TRUE(pane.Started());
  EXPECT_EQ(pane.WaitForExit(), 7);
  EXPECT_TRUE(pane.WaitForText("after 7"));
}

}  // namespace
}  // namespace hwtest
