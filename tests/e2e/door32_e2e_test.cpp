// DOOR32.SYS with the real program, as Linux BBSes run native doors: the door
// in a session of its own with no terminal, the caller's line the socket the
// BBS hands it (a socketpair end as descriptor N) or its standard input and
// output. What the door sends must arrive on that line; a handle that is not
// open ends in the error report naming it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "support/child_processes.hpp"
#include "support/door_harness.hpp"
#include "support/temp_dir.hpp"
#include "support/tmux_session.hpp"

namespace {

using hwtest::PollUntil;
using hwtest::TempDir;

const std::string kDoor = std::string(ZQ_BINARY_DIR) + "/zqtrivia";
constexpr int kHandleFd = 5;  // the descriptor the "BBS" hands the door

std::string Door32(const std::string& type, const std::string& handle) {
  return hwtest::JoinLines(
      {type, handle, "38400", "Mystic 1.12", "17", "John Caller", "Johnny", "50", "45", "1", "3"},
      "\n");
}

// The installation folder: the drop file as the BBS names it (lower case),
// the configuration naming it, the game's files.
void Install(const TempDir& dir, const std::string& door32) {
  dir.Write("door32.sys", door32);
  dir.Write("NODE3.CFG", "DOOR32.SYS\r\nThe Trivia Pit\r\nJane\r\nSysop\r\n");
  hwtest::WriteStandInGameFiles(dir);
}

// The door started the way a BBS starts it: its own session (setsid), no
// terminal, the caller's end of a socketpair as descriptor kHandleFd or as
// standard input and output.
class DoorProcess {
 public:
  enum class Line { kHandle, kStdio, kNone };

  DoorProcess(const TempDir& dir, Line line) {
    int sv[2] = {-1, -1};
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    bbs_ = sv[0];
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string var = *e;
      if (var.rfind("HATCHWORK_", 0) != 0) env.push_back(var);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = kDoor, config = "NODE3.CFG", workDir = dir.Path();
    std::string log = dir.File("door.log");
    char* argv[] = {program.data(), config.data(), nullptr};
    pid_ = fork();
    if (pid_ != 0) {
      close(sv[1]);
      return;
    }
    setsid();
    if (chdir(workDir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(line == Line::kStdio ? sv[1] : null, STDIN_FILENO);
    dup2(line == Line::kStdio ? sv[1] : out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    if (line == Line::kHandle) {
      if (sv[1] != kHandleFd) dup2(sv[1], kHandleFd);
      fcntl(kHandleFd, F_SETFD, 0);  // inherited across exec, as a BBS hands it
      close_range(kHandleFd + 1, ~0U, 0);
    } else {
      close_range(3, ~0U, 0);
    }
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  ~DoorProcess() {
    if (bbs_ >= 0) close(bbs_);
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Waits (without spinning) until the door has sent `text` on the line.
  bool Received(const std::string& text) {
    return PollUntil([&] {
      pollfd p{bbs_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[4096];
        const ssize_t n = read(bbs_, buf, sizeof buf);
        if (n > 0) got_.append(buf, static_cast<size_t>(n));
      }
      return got_.find(text) != std::string::npos;
    });
  }
  void HangUp() {
    close(bbs_);
    bbs_ = -1;
  }
  std::optional<int> WaitForExit() {
    if (!status_) status_ = hwtest::WaitForChild(pid_);
    return status_;
  }
  const std::string& Got() const { return got_; }

 private:
  int bbs_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string got_;
};

TEST(Door32E2e, TheCallersLineIsTheSocketOrStandardInputAndOutputItNames) {
  ASSERT_EQ(access(kDoor.c_str(), X_OK), 0) << "build the program first: " << kDoor;
  struct Case {
    const char* form;
    std::string type, handle;
    DoorProcess::Line line;
  };
  for (const Case& c :
       {Case{"socket handle", "2", std::to_string(kHandleFd), DoorProcess::Line::kHandle},
        Case{"Synchronet 0/-1", "0", "-1", DoorProcess::Line::kStdio},
        Case{"Mystic 2/0", "2", "0", DoorProcess::Line::kStdio}}) {
    SCOPED_TRACE(c.form);
    TempDir dir(false);
    const std::string door32 = Door32(c.type, c.handle);
    Install(dir, door32);
    DoorProcess door(dir, c.line);
    // The ANSI question is the first thing the door asks the caller.
    ASSERT_TRUE(door.Received("\x1b[6n"))
        << door.Got() << dir.Read("door.log") << dir.Read("HATCHW.ERR");
    door.HangUp();
    EXPECT_EQ(door.WaitForExit(), 0);
    EXPECT_EQ(dir.Read("HATCHW.ERR"), "");
    EXPECT_EQ(dir.Read("door32.sys"), door32);  // read only
  }
}

TEST(Door32E2e, AHandleThatIsNotOpenEndsInTheReportNamingIt) {
  ASSERT_EQ(access(kDoor.c_str(), X_OK), 0) << "build the program first: " << kDoor;
  TempDir dir(false);
  Install(dir, Door32("2", "7"));
  DoorProcess door(dir, DoorProcess::Line::kNone);
  EXPECT_EQ(door.WaitForExit(), hw::kExitErrorReport);
  const std::string log = dir.Read("HATCHW.ERR");
  EXPECT_EQ(log.rfind("Hatchwork: ERROR #  68  in Line 60  ON ", 0), 0u) << log;
  EXPECT_NE(log.find("\r\n  DOOR32.SYS line 2: 7 is no open handle\r\n"), std::string::npos) << log;
}

}  // namespace
