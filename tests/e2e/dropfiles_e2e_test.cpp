// The real program started from each kind of drop file: the caller on a pty
// made here (named to the door as the port the drop file gives), the sysop's
// console inside tmux. The caller's name must reach the status line; when the
// caller hangs up, the drop file must be written back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/little_endian.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace {

using hwtest::TempDir;

constexpr int kWaitStepMs = 100;
constexpr int kDeadlineMs = 30000;  // generous: a loaded CI host, not a timing check

std::string Fixture(const std::string& name) {
  const std::string path = std::string(ZQ_SOURCE_DIR) + "/tests/dropfiles/fixtures/" + name;
  const int fd = open(path.c_str(), O_RDONLY);
  std::string bytes;
  char buf[4096];
  for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, n);
  if (fd >= 0) close(fd);
  EXPECT_FALSE(bytes.empty()) << path;
  return bytes;
}

// The fixture with LF line ends, as a Unix BBS writes it: a rewrite by the door
// shows as CR LF.
std::string WithLfEnds(std::string bytes) {
  std::string out;
  for (char c : bytes) {
    if (c != '\r') out += c;
  }
  return out;
}

// Runs a program to its end. With `output`, its standard output is returned;
// without, it goes to /dev/null (the tmux server a new session starts keeps the
// descriptors it was given, so a pipe would never reach its end).
std::string Run(const std::vector<std::string>& argv, int* status = nullptr, bool output = false) {
  int out[2] = {-1, -1};
  if (output && pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (output) {
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  std::string text;
  if (output) {
    close(out[1]);
    char buf[4096];
    for (ssize_t n; rc == 0 && (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
    close(out[0]);
  }
  int st = -1;
  if (rc == 0) waitpid(pid, &st, 0);
  if (status) *status = st;
  return text;
}

bool HaveTmux() {
  int status = -1;
  Run({"tmux", "-V"}, &status);
  return status == 0;
}

// One call: the installation folder, the caller's pty, the tmux server.
class Call {
 public:
  Call() : dir_(false), socket_(dir_.File("tmux.sock")) {
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    // Only this process may hold the caller's side, or closing it hangs up nothing.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    slaveName_ = ttyname(slave_);
  }
  ~Call() {
    Run({"tmux", "-S", socket_, "kill-server"});
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  const TempDir& Dir() const { return dir_; }

  // The door configuration naming dropFile, SYSOP.CFG, and extra lines for
  // the configuration (GTUSER.BBS takes the port from line 5).
  void Install(const std::string& dropFile, const std::vector<std::string>& extraConfig = {}) {
    std::string cfg = dir_.File(dropFile) + "\r\nThe Trivia Pit\r\nJane\r\nSysop\r\n";
    for (const std::string& line : extraConfig) cfg += line + "\r\n";
    dir_.Write("ZQ.CFG", cfg);
    dir_.Write("SYSOP.CFG", "ZQKWZ1G.BLT\r\nZQKWZ1.BLT\r\n\r\n\r\n\r\n\r\n");
  }

  void Start(int port) {
    const std::string cmd = "env LANG=C.UTF-8 HATCHWORK_COM" + std::to_string(port) + "=" +
                            slaveName_ + " " + ZQ_BINARY_DIR + "/zqtrivia " + dir_.File("ZQ.CFG");
    int status = -1;
    Run({"tmux", "-S", socket_, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
         "-c", dir_.Path(), cmd},
        &status);
    ASSERT_EQ(status, 0) << "tmux did not start";
    // The door holds its own descriptor of the line from here on.
    close(slave_);
    slave_ = -1;
  }

  std::string Pane() { return Run({"tmux", "-S", socket_, "capture-pane", "-p"}, nullptr, true); }
  std::string Row(int row) {
    const std::string pane = Pane();
    size_t start = 0;
    for (int r = 1; r < row && start != std::string::npos; ++r) {
      start = pane.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    return pane.substr(start, pane.find('\n', start) - start);
  }

  // Polls (without spinning) until done() or the deadline; drains what the door
  // sends the caller meanwhile, so its writes never block.
  bool WaitFor(const std::function<bool()>& done) {
    hw::RealClock clock;
    for (int waited = 0; waited < kDeadlineMs; waited += kWaitStepMs) {
      if (done()) return true;
      pollfd fd{master_, POLLIN, 0};
      if (clock.Wait({&fd, master_ >= 0 ? 1u : 0u}, kWaitStepMs) > 0 && (fd.revents & POLLIN)) {
        char buf[4096];
        [[maybe_unused]] ssize_t n = read(master_, buf, sizeof buf);
      }
    }
    return done();
  }

  void HangUp() {
    close(master_);
    master_ = -1;
  }
  bool Running() {
    int status = -1;
    Run({"tmux", "-S", socket_, "has-session"}, &status);
    return status == 0;
  }

 private:
  TempDir dir_;
  std::string socket_;
  int master_ = -1, slave_ = -1;
  std::string slaveName_;
};

// A PCBoard node: PCBOARD.SYS for a caller on COM2 with 45 minutes, PCBOARD.DAT
// naming the user file, the user file with the caller as record 1.
void WritePcboardNode(const TempDir& dir) {
  std::string sys(128, ' ');
  hw::PutText(sys, 0, 8, "-1 0-1 0");
  hw::PutText(sys, 11, 1, "Y");
  hw::PutText(sys, 13, 10, "38400 9600");
  hw::PutI16(sys, 23, 1);
  hw::PutText(sys, 25, 15, "JOHN");
  hw::PutText(sys, 56, 5, "14:05");
  hw::PutI16(sys, 54, 0x7777);
  hw::PutText(sys, 84, 25, "JOHN CALLER");
  hw::PutI16(sys, 109, 45);
  hw::PutU8(sys, 111, 1);
  hw::PutText(sys, 125, 1, "2");
  dir.Write("PCBOARD.SYS", sys);
  std::string dat;
  for (int line = 1; line <= 119; ++line) dat += (line == 29 ? dir.File("USERS") : "0") + "\r\n";
  dir.Write("PCBOARD.DAT", dat);
  std::string user(400, ' ');
  hw::PutText(user, 87, 6, "921220");
  hw::PutU8(user, 107, 110);
  hw::PutU8(user, 110, 24);
  dir.Write("USERS", user);
}

std::string UsersSys() {
  std::string r(258, '\0');
  hw::PutI16(r, 0, 1499);
  hw::PutText(r, 40, 11, "JOHN CALLER");
  hw::PutI16(r, 145, 110);
  hw::PutU8(r, 149, 24);
  return r;
}

struct Kind {
  const char* name;
  std::string dropFile;
  std::function<void(Call&)> setup;
  std::string callerName;
  // True when the file at the end of the call is the door's rewrite.
  std::function<bool(const TempDir&)> writtenBack;
};

bool HasCrLf(const TempDir& dir, const std::string& name) {
  return dir.Read(name).find("\r\n") != std::string::npos;
}

std::vector<Kind> Kinds() {
  auto text = [](const std::string& file, const std::string& fixture) {
    return [=](Call& c) {
      c.Dir().Write(file, WithLfEnds(Fixture(fixture)));
      c.Install(file);
    };
  };
  auto rewritten = [](const std::string& file) {
    return [=](const TempDir& dir) { return HasCrLf(dir, file); };
  };
  // Logged on now, so the caller has the 45 minutes of the line.
  const std::string gtUser =
      "A JOHN CALLER X 9600 ANSI 12-21-92 60 45 " + hw::HourMinuteText(hw::RealClock().Now());
  return {
      {"DoorSys", "DOOR.SYS", text("DOOR.SYS", "door_sys_52.txt"), "John Q Caller",
       rewritten("DOOR.SYS")},
      {"CallInfo", "CALLINFO.BBS", text("CALLINFO.BBS", "callinfo.bbs"), "JOHN CALLER",
       rewritten("CALLINFO.BBS")},
      {"Dorinfo", "DORINFO1.DEF", text("DORINFO1.DEF", "dorinfo1.def"), "JOHN CALLER",
       rewritten("DORINFO1.DEF")},
      {"SfDoors", "SFDOORS.DAT", text("SFDOORS.DAT", "sfdoors.dat"), "John Caller",
       rewritten("SFDOORS.DAT")},
      {"TriBbs", "TRIBBS.SYS", text("tribbs.sys", "tribbs.sys"), "John Caller",
       rewritten("tribbs.sys")},
      {"UserInfo", "USERINFO.DAT",
       [](Call& c) {
         c.Dir().Write("door.sys", WithLfEnds(Fixture("door_sys_52.txt")));
         c.Dir().Write("USERINFO.DAT", WithLfEnds(Fixture("userinfo.dat")));
         c.Install("USERINFO.DAT");
       },
       "John Caller",
       [](const TempDir& dir) {
         return HasCrLf(dir, "USERINFO.DAT") && !HasCrLf(dir, "door.sys");
       }},
      {"GtUser", "GTUSER.BBS",
       [gtUser](Call& c) {
         c.Dir().Write("GTUSER.BBS", gtUser + "\n");
         c.Install("GTUSER.BBS", {"2", "1"});
       },
       "JOHN CALLER",
       // read only: left as it was
       [gtUser](const TempDir& dir) { return dir.Read("GTUSER.BBS") == gtUser + "\n"; }},
      {"PcboardSys", "PCBOARD.SYS",
       [](Call& c) {
         WritePcboardNode(c.Dir());
         c.Install("PCBOARD.SYS");
       },
       "JOHN CALLER",
       [](const TempDir& dir) {
         const std::string sys = dir.Read("PCBOARD.SYS");
         return sys.size() == 128 && hw::GetI16(sys, 54) != 0x7777 && hw::GetI16(sys, 109) > 0 &&
                hw::GetI16(sys, 109) <= 45;
       }},
      {"UsersSys", "USERS.SYS",
       [](Call& c) {
         WritePcboardNode(c.Dir());
         c.Dir().Write("USERS.SYS", UsersSys());
         c.Install("USERS.SYS");
       },
       "JOHN CALLER",
       [](const TempDir& dir) {
         const std::string us = dir.Read("USERS.SYS");
         return us.size() == 258 && hw::GetU8(us, 39) == 1 &&
                hw::GetI16(dir.Read("PCBOARD.SYS"), 54) != 0x7777;
       }},
  };
}

class DropFileCall : public testing::TestWithParam<Kind> {};

TEST_P(DropFileCall, CallerOnTheStatusLineAndTheFileWrittenBackAtHangUp) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const std::string binary = std::string(ZQ_BINARY_DIR) + "/zqtrivia";
  ASSERT_EQ(access(binary.c_str(), X_OK), 0) << "build the program first: " << binary;
  const Kind& kind = GetParam();
  Call call;
  kind.setup(call);
  call.Start(2);
  ASSERT_TRUE(call.WaitFor([&] { return call.Row(24).find(kind.callerName) != std::string::npos; }))
      << "row 24 never showed " << kind.callerName << "; the console showed:\n"
      << call.Pane();
  call.HangUp();
  ASSERT_TRUE(call.WaitFor([&] { return !call.Running(); })) << "the door did not end:\n"
                                                             << call.Pane();
  EXPECT_TRUE(kind.writtenBack(call.Dir())) << kind.dropFile;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DropFileCall, testing::ValuesIn(Kinds()),
                         [](const testing::TestParamInfo<Kind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
