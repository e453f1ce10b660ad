// The ncurses sysop console seen from outside: the probe program runs in a
// private tmux server, keys go in with send-keys and the screen comes back
// through capture-pane.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/tmux_session.hpp"

namespace {

// One private tmux server (its own socket) with one window running the probe.
class ProbeSession {
 public:
  // options: for the probe; after: shell commands run in the pane once the
  // probe has ended.
  ProbeSession(int cols, int rows, const std::string& after = "", const std::string& options = "")
      : session_(Options(cols, rows, after, options)) {}

  std::string Tmux(std::vector<std::string> args) { return session_.Tmux(std::move(args)); }
  std::string Capture(bool withColours = false) { return session_.Capture(withColours); }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::string text = Capture();
    size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  // Waits until the pane shows text, or no longer does.
  testing::AssertionResult Shows(const std::string& text) { return session_.WaitForText(text); }
  testing::AssertionResult Hides(const std::string& text) { return session_.WaitForTextGone(text); }
  void SendKey(const std::string& key) { session_.SendKeys({key}); }

 private:
  static hwtest::TmuxOptions Options(int cols, int rows, const std::string& after,
                                     const std::string& options) {
    hwtest::TmuxOptions o{.command = {CONSOLE_PROBE_PATH},
                          .env = {"LC_ALL=C.UTF-8"},
                          .cols = cols,
                          .rows = rows,
                          .afterwards = after};
    if (!options.empty()) o.command.push_back(options);
    return o;
  }
  hwtest::TmuxSession session_;
};

class SysopConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { HW_SKIP_WITHOUT_TMUX(); }
};

TEST_F(SysopConsoleTest, DrawsTheCellsWithCp437AsUnicode) {
  ProbeSession probe(80, 25);
  ASSERT_TRUE(probe.Shows("STATUS ROW 25"));  // the last row drawn
  const auto lines = probe.Lines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "PROBE READY");
  EXPECT_EQ(lines[2], "╔══╗");
  EXPECT_EQ(lines[3], "║OK║");
  EXPECT_EQ(lines[4], "╚══╝");
  EXPECT_EQ(lines[5], "↑↓→← ░▒▓█");
  EXPECT_EQ(lines[23].substr(0, 13), "STATUS ROW 24");
  EXPECT_EQ(lines[24].substr(0, 13), "STATUS ROW 25");

  // Yellow on blue: a yellow foreground (33, or bright 93) and a blue background.
  const std::string coloured = probe.Capture(true);
  const std::string first = coloured.substr(0, coloured.find("PROBE READY"));
  EXPECT_TRUE(first.find("33m") != std::string::npos || first.find("93m") != std::string::npos)
      << first;
  EXPECT_NE(first.find("44m"), std::string::npos) << first;
}

TEST_F(SysopConsoleTest, KeysArriveAsPcKeyCodes) {
  ProbeSession probe(80, 25);
  ASSERT_TRUE(probe.Shows("PROBE READY"));
  const struct {
    const char* key;
    const char* shown;
  } keys[] = {
      {"Up", "KEY 4800 #1"},   {"F10", "KEY 4400 #2"}, {"Escape", "KEY 001B #3"},
      {"Home", "KEY 4700 #4"}, {"M-x", "KEY 2D00 #5"}, {"Enter", "KEY 000D #6"},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    probe.SendKey(k.key);
    EXPECT_TRUE(probe.Shows(k.shown)) << probe.Capture();
  }
}

TEST_F(SysopConsoleTest, SmallTerminalShowsTheSizeMessageUntilResized) {
  ProbeSession probe(60, 20);
  ASSERT_TRUE(probe.Shows("The sysop console needs 80 x 25; this one is 60 x 20."))
      << probe.Capture();
  EXPECT_EQ(probe.Capture().find("PROBE READY"), std::string::npos);

  probe.Tmux({"resize-window", "-x", "80", "-y", "25"});
  EXPECT_TRUE(probe.Shows("PROBE READY")) << probe.Capture();
  EXPECT_TRUE(probe.Shows("╔══╗"));
  EXPECT_EQ(probe.Capture().find("sysop console needs"), std::string::npos);
}

TEST_F(SysopConsoleTest, SuspendGivesTheTerminalBackAndResumeRedrawsIt) {
  ProbeSession probe(80, 25);
  ASSERT_TRUE(probe.Shows("STATUS ROW 25"));
  probe.SendKey("s");
  EXPECT_TRUE(probe.Shows("IN SHELL")) << probe.Capture();
  EXPECT_TRUE(probe.Hides("PROBE READY")) << probe.Capture();
  probe.SendKey("Enter");
  EXPECT_TRUE(probe.Shows("STATUS ROW 25")) << probe.Capture();
  EXPECT_TRUE(probe.Hides("IN SHELL")) << probe.Capture();
  EXPECT_TRUE(probe.Shows("PROBE READY"));
}

TEST_F(SysopConsoleTest, EndingRestoresTheTerminalModes) {
  // q shuts the console down; x leaves it to the exit handler.
  for (const char* key : {"q", "x"}) {
    SCOPED_TRACE(key);
    ProbeSession probe(80, 25, "stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo; sleep 30");
    ASSERT_TRUE(probe.Shows("STATUS ROW 25"));
    probe.SendKey(key);
    EXPECT_TRUE(probe.Shows("icanon")) << probe.Capture();
    EXPECT_TRUE(probe.Shows("echo")) << probe.Capture();
  }
}

TEST_F(SysopConsoleTest, StaysHeadlessWhenTheTerminalIsTheCallersLine) {
  ProbeSession probe(80, 25, "echo probe ended with $?; sleep 30", "--line-is-tty");
  EXPECT_TRUE(probe.Shows("probe ended with 2")) << probe.Capture();
}

}  // namespace
