// The ncurses sysop console seen from outside: the probe program runs in a
// private tmux server, keys go in with send-keys and the screen comes back
// through capture-pane.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Runs a program (no shell) and returns its standard output; status -1 when it
// cannot be started. With discardOutput the output goes to /dev/null instead: a
// command that starts the tmux server must not hand it our pipe, or reading it
// would wait for the server to end.
std::string RunProgram(const std::vector<std::string>& args, int* status = nullptr,
                       bool discardOutput = false) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (discardOutput) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while (rc == 0 && (n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, n);
  close(out[0]);
  int st = -1;
  if (rc == 0) waitpid(pid, &st, 0);
  if (status) *status = rc == 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return text;
}

bool TmuxInstalled() {
  int status = -1;
  RunProgram({"tmux", "-V"}, &status);
  return status == 0;
}

// One private tmux server (its own socket) with one window running the probe.
class ProbeSession {
 public:
  // options: for the probe; after: shell commands run in the pane once the
  // probe has ended.
  ProbeSession(int cols, int rows, const std::string& after = "", const std::string& options = "")
      : socket_("hwconsole-" + std::to_string(getpid()) + "-" + std::to_string(++counter_)) {
    std::string command = "'" CONSOLE_PROBE_PATH "' " + options;
    if (!after.empty()) command += "; " + after;
    Start({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(cols), "-y",
           std::to_string(rows), "-e", "LANG=C.UTF-8", "-e", "LC_ALL=C.UTF-8", command});
  }
  ~ProbeSession() { Start({"kill-server"}); }

  std::string Tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-u", "-L", socket_});
    return RunProgram(args);
  }
  void Start(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-u", "-L", socket_});
    RunProgram(args, nullptr, true);
  }
  std::string Capture(bool withColours = false) const {
    return withColours ? Tmux({"capture-pane", "-p", "-e"}) : Tmux({"capture-pane", "-p"});
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::string text = Capture();
    size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  // Waits (a few seconds at most) until the pane shows text, or no longer does.
  bool Shows(const std::string& text, bool shown = true) const {
    for (int i = 0; i < 200; ++i) {
      if ((Capture().find(text) != std::string::npos) == shown) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool Hides(const std::string& text) const { return Shows(text, false); }
  void SendKey(const std::string& key) const { Tmux({"send-keys", key}); }

 private:
  static inline int counter_ = 0;
  std::string socket_;
};

class SysopConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  }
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
