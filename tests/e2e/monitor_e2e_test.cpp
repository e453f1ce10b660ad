// The monitor with the real programs: a door started as a BBS daemon starts it
// (a session of its own, no terminal, the caller on a pty), and zqtool monitor in
// tmux panes listing it, showing the caller's screen and status rows, and giving
// the sysop's keys. Monitors killed or stopped leave the call as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/caller_terminal.hpp"
#include "support/child_processes.hpp"
#include "support/door_harness.hpp"
#include "support/temp_dir.hpp"
#include "support/tmux_session.hpp"

namespace hwtest {
namespace {

// What the sysop watches for is there long before this; a cap, not a timing.
constexpr std::chrono::milliseconds kShowsSoon{10000};
// How long a monitor stays stopped while the caller plays (short, for the suite).
constexpr auto kStoppedFor = std::chrono::seconds(5);

class MonitorE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    HW_SKIP_WITHOUT_TMUX();
    door_ = std::string(ZQ_BINARY_DIR) + "/zqtrivia";
    tool_ = std::string(ZQ_BINARY_DIR) + "/zqtool";
    ASSERT_TRUE(std::filesystem::exists(door_) && std::filesystem::exists(tool_));
    WriteStandInInstallation(dir_, "JOHN DOE", 45);
    LaunchHeadlessDoor();
    ASSERT_TRUE(caller_.WaitForReceived("Your choice please"));
  }

  void TearDown() override {
    if (pid_ > 0 && WaitForDoorExit(std::chrono::milliseconds(0)) == -1) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // As a BBS daemon runs a door: a new session, no terminal, nothing but the
  // caller's line. The environment is made before fork: the caller's thread runs.
  void LaunchHeadlessDoor() {
    std::vector<std::string> env = {"HATCHWORK_COM1=" + caller_.SlavePath()};
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view var = *e;
      if (!var.starts_with("TERM=") && !var.starts_with("HATCHWORK_COM1=")) env.emplace_back(var);
    }
    std::vector<std::string> args = {door_, "DOOR.CFG"};
    const std::vector<char*> envp = ExecPointers(env), argv = ExecPointers(args);
    const std::string workDir = dir_.Path();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (chdir(workDir.c_str()) != 0) _exit(126);
      for (int fd = 0; fd < 3; ++fd) dup2(open("/dev/null", O_RDWR), fd);
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    ASSERT_GT(pid_, 0);
  }

  // The door's exit status, -1 while it runs.
  int WaitForDoorExit(std::chrono::milliseconds patience = kTmuxPatience) {
    const std::optional<int> code = WaitForChild(pid_, patience);
    if (code) pid_ = -1;
    return code.value_or(-1);
  }
  bool DoorRuns() const { return pid_ > 0 && kill(pid_, 0) == 0; }

  std::unique_ptr<TmuxSession> Monitor(std::vector<std::string> args, int rows = 26) {
    args.insert(args.begin(), tool_);
    return std::make_unique<TmuxSession>(
        TmuxOptions{.command = args, .workDir = dir_.Path(), .rows = rows});
  }
  std::unique_ptr<TmuxSession> Attach(int rows = 26) {
    auto m = Monitor({"monitor", "1"}, rows);
    EXPECT_TRUE(m->WaitForText(10, "Your choice please <YES,NO, OR EXIT>"));
    EXPECT_TRUE(m->WaitForText(24, "JOHN DOE"));
    return m;
  }
  // Minutes left on the status rows (row 25, columns 71 to 73).
  static std::string MinutesShown(TmuxSession& m) { return m.Text(25, 71, 3); }
  std::string DoorSys() const { return dir_.Read("DOOR.SYS"); }
  // Typed characters are echoed one by one in colour, so their text is looked
  // for on the caller's screen, not in the bytes.
  bool CallerShows(const std::string& text) {
    return PollUntil([&] { return caller_.Screen().find(text) != std::string::npos; }, kShowsSoon);
  }

  TempDir dir_{false};
  CallerTerminal caller_;
  std::string door_, tool_;
  pid_t pid_ = -1;
};

TEST_F(MonitorE2E, ListsTheNodeShowsTheCallAddsTimeAndThrowsTheCallerOut) {
  auto list = Monitor({"monitor"});
  ASSERT_TRUE(list->WaitForText("JOHN DOE"));
  EXPECT_EQ(list->WaitForExit(), 0);
  const std::string row = list->Row(2);
  EXPECT_EQ(row.substr(0, 4), "   1") << row;
  EXPECT_NE(row.find("COM1 38400"), std::string::npos) << row;
  EXPECT_NE(row.find(" min"), std::string::npos) << row;

  auto m = Attach();
  EXPECT_TRUE(m->WaitForText(26, "Ctrl-] detaches"));
  caller_.Type("YE");
  EXPECT_TRUE(m->WaitForText(10, "OR EXIT>YE", kShowsSoon));

  const std::string before = MinutesShown(*m);
  m->SendKeys({"Up"});
  ASSERT_TRUE(PollUntil([&] {
    const std::string now = MinutesShown(*m);
    return now == " 50" || (before == " 44" && now == " 49");
  })) << m->Capture();

  m->SendKeys({"F8"});
  EXPECT_EQ(WaitForDoorExit(), 0);
  EXPECT_TRUE(caller_.WaitForReceived("Thank you for using"));
  const std::string left = NthLine(DoorSys(), 19);
  EXPECT_TRUE(left == "50" || left == "49") << left;
  EXPECT_TRUE(m->WaitForText("node 1: the call has ended"));
  EXPECT_EQ(m->WaitForExit(), 0);
}

TEST_F(MonitorE2E, ChatBothWaysThenDetachLeavesTheCallAsItWas) {
  auto m = Attach(25);  // a terminal of just 80 x 25
  m->SendKeys({"F10"});
  ASSERT_TRUE(caller_.WaitForReceived("Sysop CHAT active"));
  m->SendText("hello caller");
  EXPECT_TRUE(CallerShows("hello caller")) << caller_.Screen();
  caller_.Type("hi sysop");
  EXPECT_TRUE(m->WaitForText("hi sysop", kShowsSoon));
  m->SendKeys({"Escape"});
  ASSERT_TRUE(caller_.WaitForReceived("Sysop CHAT ended"));

  m->SendKeys({"C-]"});
  EXPECT_TRUE(m->WaitForText("detached from node 1; the call goes on"));
  EXPECT_EQ(m->WaitForExit(), 0);
  EXPECT_TRUE(DoorRuns());
  caller_.Type("\r");  // the chat's Press (ENTER), then the caller's prompt is back
  EXPECT_TRUE(caller_.WaitForText(10, "Your choice please"));
  EXPECT_NE(NthLine(DoorSys(), 19), "") << "DOOR.SYS is still the BBS's own";
}

TEST_F(MonitorE2E, AKilledAndAStoppedMonitorChangeNothingForTheCaller) {
  auto killed = Attach();
  auto stopped = Attach();
  auto watching = Attach();

  caller_.Type("YES THE");
  ASSERT_GT(killed->ProgramPid(), 0);
  kill(killed->ProgramPid(), SIGKILL);  // while the door is drawing for it
  ASSERT_GT(stopped->ProgramPid(), 0);
  const pid_t stoppedPid = stopped->ProgramPid();
  kill(stoppedPid, SIGSTOP);

  const auto stoppedAt = std::chrono::steady_clock::now();
  std::string word;
  for (int n = 1; n <= 40; ++n) {
    word = " w" + std::to_string(n);
    caller_.Type(word);
    ASSERT_TRUE(CallerShows(word.substr(1))) << "the door stopped answering:\n" << caller_.Screen();
  }
  EXPECT_TRUE(watching->WaitForText(word.substr(1), kShowsSoon));
  std::this_thread::sleep_until(stoppedAt + kStoppedFor);
  kill(stoppedPid, SIGCONT);
  EXPECT_TRUE(stopped->WaitForText(word.substr(1), kShowsSoon));
  EXPECT_TRUE(DoorRuns());

  watching->SendKeys({"F8"});
  EXPECT_EQ(WaitForDoorExit(), 0);
  EXPECT_TRUE(caller_.WaitForReceived("Thank you for using"));
}

}  // namespace
}  // namespace hwtest
