// The real program, started the way a BBS starts it: the sysop's console is a
// tmux pane (read back with capture-pane), the caller is on a pty the test owns.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_pair.hpp"
#include "support/temp_dir.hpp"
#include "support/vterm_screen.hpp"

namespace hwtest {
namespace {

const std::string kBinary = std::string(ZQ_BINARY_DIR) + "/zqtrivia";
constexpr auto kPatience = std::chrono::seconds(30);

// Runs a program (no shell) and returns what it printed and its exit status.
std::pair<std::string, int> RunProgram(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {"", -1};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

bool HaveTmux() { return RunProgram({"tmux", "-V"}).second == 0; }

// One tmux server on a private socket with one 80 x 25 pane running the door.
class SysopConsole {
 public:
  SysopConsole(const std::string& workDir, const std::vector<std::string>& env,
               const std::vector<std::string>& command)
      : socket_("zqe2e-" + std::to_string(getpid()) + "-" + std::to_string(++count_)),
        exitFile_(workDir + "/.door-exit") {
    std::vector<std::string> argv = {
        "tmux",         "-L",    socket_,       "-f",          "/dev/null",
        "start-server", ";",     "set-option",  "-g",          "remain-on-exit",
        "on",           ";",     "set-option",  "-g",          "default-terminal",
        "screen",       ";",     "new-session", "-d",          "-s",
        "door",         "-x",    "80",          "-y",          "25",
        "-c",           workDir, "-e",          "LANG=C.UTF-8"};
    for (const auto& e : env) {
      argv.push_back("-e");
      argv.push_back(e);
    }
    // The shell records the door's exit status once the door has ended.
    argv.insert(argv.end(), {"sh", "-c", "\"$0\" \"$@\"; echo $? > .door-exit"});
    argv.insert(argv.end(), command.begin(), command.end());
    started_ = RunProgram(argv).second == 0;
    socketPath_ =
        RunProgram({"tmux", "-L", socket_, "display-message", "-p", "#{socket_path}"}).first;
    if (!socketPath_.empty() && socketPath_.back() == '\n') socketPath_.pop_back();
  }
  ~SysopConsole() {
    RunProgram({"tmux", "-L", socket_, "kill-server"});
    if (!socketPath_.empty()) unlink(socketPath_.c_str());
  }

  bool Started() const { return started_; }

  // Rows 1 to 25 of the pane.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    const std::string text =
        RunProgram({"tmux", "-L", socket_, "capture-pane", "-p", "-t", "door"}).first;
    size_t from = 0;
    while (rows.size() < 25 && from <= text.size()) {
      const size_t end = text.find('\n', from);
      rows.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
      if (end == std::string::npos) break;
      from = end + 1;
    }
    rows.resize(25);
    return rows;
  }

  bool WaitForText(const std::string& text) {
    return Poll([&] {
      for (const auto& row : Rows()) {
        if (row.find(text) != std::string::npos) return true;
      }
      return false;
    });
  }

  // The door's exit status once it has ended (128 + the signal that ended it),
  // as the shell around it recorded it.
  std::optional<int> WaitForExit() {
    std::optional<int> status;
    Poll([&] {
      std::ifstream in(exitFile_);
      int code = -1;
      if (!(in >> code)) return false;
      status = code;
      return true;
    });
    return status;
  }

  // The door's process: the child of the shell in the pane.
  pid_t DoorPid() {
    const std::string pane =
        RunProgram({"tmux", "-L", socket_, "display-message", "-p", "-t", "door", "#{pane_pid}"})
            .first;
    const std::string shell = std::to_string(std::atoi(pane.c_str()));
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    pid_t pid = -1;
    children >> pid;
    return pid;
  }

 private:
  template <class Done>
  static bool Poll(Done done) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  static inline int count_ = 0;
  std::string socket_;
  std::string socketPath_;
  std::string exitFile_;
  bool started_ = false;
};

class StartupE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::filesystem::exists(kBinary)) << kBinary;
  }
  TempDir dir_{false};
};

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// A DOOR.SYS call on COM1: and what the game needs to reach its first question.
void WriteDoorSysInstallation(const TempDir& dir) {
  dir.Write("DOOR.CFG", CrLf({"DOOR.SYS", "THE TEST BBS", "SAM", "SYSOP"}));
  std::vector<std::string> doorSys(52, "");
  doorSys[0] = "COM1:";
  doorSys[1] = doorSys[4] = "38400";
  doorSys[3] = "1";
  doorSys[5] = "Y";
  doorSys[9] = "JOHN DOE";
  doorSys[14] = "100";
  doorSys[15] = "12";
  doorSys[16] = "03/20/26";
  doorSys[18] = "45";
  doorSys[19] = "GR";
  doorSys[25] = "7";
  dir.Write("DOOR.SYS", CrLf(doorSys));
  dir.Write("SYSOP.CFG", CrLf({"ANSI.BLT", "PLAIN.BLT", "", "", "", ""}));
}

TEST_F(StartupE2e, NoCommandTailShowsTheBannerAndEndsWithZero) {
  SysopConsole console(dir_.Path(), {}, {kBinary});
  ASSERT_TRUE(console.Started());
  ASSERT_TRUE(console.WaitForText("No Configuration file has been specified!"));

  const std::vector<std::string> rows = console.Rows();
  for (int row = 1; row <= 25; ++row) {
    const std::string& text = rows[row - 1];
    const size_t first = text.find('#');
    if (row == 8) {
      ASSERT_EQ(first, 19u) << "row 8: " << text;
    }
    if (first == std::string::npos) continue;
    EXPECT_TRUE(row >= 8 && row <= 15) << "row " << row << ": " << text;
    EXPECT_GE(first, 19u) << "row " << row;
    EXPECT_LT(text.find_last_of('#'), 67u) << "row " << row;
  }
  EXPECT_EQ(rows[19].substr(0, 19), std::string(19, ' '));
  EXPECT_EQ(rows[19].substr(19), "No Configuration file has been specified!");
  EXPECT_EQ(console.WaitForExit(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("HATCHW.ERR")));
}

TEST_F(StartupE2e, MissingDropFileIsLoggedInHatchwErr) {
  dir_.Write("DOOR.CFG", CrLf({"DOOR.SYS", "THE TEST BBS", "SAM", "SYSOP"}));
  SysopConsole console(dir_.Path(), {}, {kBinary, "DOOR.CFG"});
  ASSERT_TRUE(console.Started());
  EXPECT_EQ(console.WaitForExit(), 0);
  const std::regex line(
      "Hatchwork: ERROR #  53  in Line 30  ON \\d\\d-\\d\\d-\\d{4} AT \\d\\d:\\d\\d:\\d\\d\r\n");
  EXPECT_TRUE(std::regex_match(dir_.Read("HATCHW.ERR"), line)) << dir_.Read("HATCHW.ERR");
}

TEST_F(StartupE2e, DoorSysCallerGetsTheAnsiTestAndTheSysopSeesTheStatusLine) {
  PtyPair line;
  WriteDoorSysInstallation(dir_);
  SysopConsole console(dir_.Path(), {"HATCHWORK_COM1=" + line.SlavePath()}, {kBinary, "DOOR.CFG"});
  ASSERT_TRUE(console.Started());

  // The caller's terminal: everything received goes through libvterm, which
  // answers the cursor-position request.
  VtermScreen caller;
  std::string received;
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (received.find("Ansi Graphics") == std::string::npos &&
         std::chrono::steady_clock::now() < until) {
    const std::string got = ReadUpTo(line.Master(), 4096, 100);
    received += got;
    caller.Feed(got);
    const std::string answers = caller.TakeAnswers();
    if (!answers.empty()) WriteAll(line.Master(), answers);
  }
  EXPECT_EQ(received.substr(0, 4), "\x1b[6n");
  EXPECT_NE(caller.Row(9).find("This Door game requires Ansi Graphics"), std::string::npos)
      << received;

  ASSERT_TRUE(console.WaitForText("HOME=Help"));
  const std::vector<std::string> rows = console.Rows();
  EXPECT_EQ(rows[23].substr(0, 2), "1 ");
  EXPECT_NE(rows[23].find("(38400) JOHN DOE"), std::string::npos) << rows[23];
  EXPECT_EQ(rows[24].substr(0, 1), "G");
  EXPECT_NE(rows[24].find("Times On="), std::string::npos) << rows[24];

  // The caller hangs up: the door writes DOOR.SYS back and ends with 0.
  line.CloseMaster();
  EXPECT_EQ(console.WaitForExit(), 0);
  EXPECT_NE(dir_.Read("DOOR.SYS").find("\r\n03-20-26\r\n"), std::string::npos);
}

TEST_F(StartupE2e, TerminationSignalEndsTheCallAndGivesTheConsoleBack) {
  dir_.Write("SYSOP.CFG", CrLf({"ANSI.BLT", "PLAIN.BLT", "", "", "", ""}));
  SysopConsole console(dir_.Path(), {}, {kBinary, "LOCAL"});
  ASSERT_TRUE(console.Started());
  ASSERT_TRUE(console.WaitForText("Stand By"));
  ASSERT_EQ(kill(console.DoorPid(), SIGTERM), 0);
  EXPECT_EQ(console.WaitForExit(), 128 + SIGTERM);
  // The console left the door's screen: the terminal's own screen is back.
  for (const auto& row : console.Rows()) EXPECT_EQ(row.find("Stand By"), std::string::npos);
}

TEST_F(StartupE2e, FossilLineOnTheSysopsOwnTerminalLeavesItToTheCaller) {
  WriteDoorSysInstallation(dir_);
  SysopConsole console(dir_.Path(), {}, {kBinary, "DOOR.CFG", "/FD"});
  ASSERT_TRUE(console.Started());
  ASSERT_TRUE(console.WaitForText("Your choice please"));
  // Only the caller's screen is on the terminal: no sysop console drawn over it.
  const std::vector<std::string> rows = console.Rows();
  EXPECT_EQ(rows[8], " This Door game requires Ansi Graphics Does your System support them?");
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(rows[24], "");
}

}  // namespace
}  // namespace hwtest
