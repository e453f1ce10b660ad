// zqtool monitor trusts only what it checked: a monitor folder and a door of its
// own user or root, and it never prints a door's control bytes as they are.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "monitor/monitor_protocol.hpp"
#include "monitor/monitor_socket.hpp"
#include "run_tool.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace tooltest {
namespace {

// A frame made by hand, as a door that is not ours would make it.
std::string RawFrame(hw::MonitorMessage type, const std::string& payload) {
  // The header is the type byte and the payload's length in two bytes, low byte first: 300 bytes
  // give 0x2C, 0x01. The length leaves out the header, and a payload must stay below 65536 bytes
  // to fit.
  return std::string{static_cast<char>(type), static_cast<char>(payload.size() & 0xFF),
                     static_cast<char>(payload.size() >> 8)} +
         payload;
}

// A stand-in door in a child process: on node 1's socket it answers every
// connection with its frames. asNobody: the process runs as nobody, the socket
// made with root's file rights (so only SO_PEERCRED tells).
class FakeDoor {
 public:
  // Returns only when the child is listening or has failed, so a test can run the tool right after
  // checking Ok().
  FakeDoor(const std::string& socketPath, const std::string& frames, bool asNobody) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // _exit keeps the child from running the test program's exit handlers and destructors, which
      // belong to the parent.
      _exit(Serve(socketPath, frames, asNobody, ready[1]));
    }
    // The parent must give up its own write end: if the child dies before reporting, the read
    // below then sees end of file and ok_ stays false, instead of waiting forever.
    close(ready[1]);
    char byte = 0;
    ok_ = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ~FakeDoor() {
    // The guard matters because pid_ is -1 when the pipe or the fork failed, and kill(-1) would
    // signal every process it may. SIGKILL is needed as Serve loops without end; waitpid then
    // reaps the child.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Ok() const { return ok_; }

 private:
  // Returns only when the setup fails, and the value becomes the child's exit code.
  static int Serve(const std::string& path, const std::string& frames, bool asNobody, int ready) {
    if (asNobody) {
      const passwd* nobody = getpwnam("nobody");
      // Groups go first, since they can no longer be changed once the user is nobody. The saved
      // uid stays 0, which is what lets setfsuid(0) succeed.
      if (nobody == nullptr || setgroups(0, nullptr) != 0 ||
          setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
          setresuid(nobody->pw_uid, nobody->pw_uid, 0) != 0) {
        return 10;
      }
      // File access now counts as root's while the effective uid stays nobody's. The socket can
      // thus be made in root's 0700 folder and belongs to root, yet the peer's credentials name
      // nobody.
      setfsuid(0);
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{.sun_family = AF_UNIX, .sun_path = {}};
    // The address starts zeroed and one byte is left over, so the path always ends in a null.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
      return 11;
    }
    // Sent only after listen, so a connection made from here on waits in the queue even if accept
    // has not been reached.
    if (write(ready, "y", 1) != 1) return 12;
    for (;;) {
      const int c = accept(fd, nullptr, nullptr);
      if (c < 0) continue;
      char hello[64];
      // The answer waits for the client's first bytes. MSG_NOSIGNAL keeps a client that has
      // already hung up from killing the door with SIGPIPE.
      if (recv(c, hello, sizeof hello, 0) > 0) send(c, frames.data(), frames.size(), MSG_NOSIGNAL);
      usleep(200000);
      close(c);
    }
  }
  pid_t pid_ = -1;
  bool ok_ = false;
};

// The members are built in the order declared: the folder's path needs dir_, and the environment
// variable needs the path. The monitor folder itself is not created here, so each test makes it
// with the rights it wants.
class MonitorTrust : public ::testing::Test {
 protected:
  hwtest::TempDir dir_{false};
  std::string folder_ = dir_.File("monitor");
  hwtest::ScopedEnv env_{"HATCHWORK_MONITOR_DIR", folder_};
};

TEST_F(MonitorTrust, AFolderThatIsNotTheDoorsIsRefusedSayingWhy) {
  struct Case {
    const char* name;
    // 0 means the folder is not made at all.
    mode_t mode;
    bool nobodyOwns;
    bool link;
    const char* says;
  };
  const Case cases[] = {
      {"missing", 0, false, false, "no such folder"},
      {"open to others", 0755, false, false, "open to others (mode 0755)"},
      {"a link to a folder", 0700, false, true, "not a real folder"},
      {"another user's", 0700, true, false, "belongs to uid"},
  };
  const passwd* nobody = getpwnam("nobody");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.nobodyOwns && (geteuid() != 0 || nobody == nullptr)) continue;
    // Clears the last case's folder; for a link this removes the link and not the folder it points
    // to.
    std::filesystem::remove_all(folder_);
    if (c.mode != 0) {
      const std::string real = c.link ? dir_.File("real") : folder_;
      ASSERT_EQ(mkdir(real.c_str(), c.mode), 0);
      // mkdir's mode is cut by the umask, so 0755 could come out as 0700 under a umask of 077;
      // chmod sets it exactly.
      ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
      if (c.nobodyOwns) {
        ASSERT_EQ(chown(real.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      }
      if (c.link) {
        ASSERT_EQ(symlink(real.c_str(), folder_.c_str()), 0);
      }
    }
    // Listing the doors and attaching to node 1 must both refuse the folder with the same reason.
    for (const auto& args : {std::vector<std::string>{"monitor"}, {"monitor", "1"}}) {
      const ToolRun run = RunTool(args);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.err.find("monitor folder " + folder_ + ": " + c.says), std::string::npos)
          << run.err;
    }
  }
}

// A sysop without rights on root's monitor folder is told so, not that no door runs.
TEST_F(MonitorTrust, NoRightOnTheFolderIsSaid) {
  if (geteuid() != 0 || getpwnam("nobody") == nullptr) GTEST_SKIP() << "needs root and nobody";
  // Lets nobody pass through the parent folder, so the monitor folder's own 0700 is what stops the
  // tool.
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  const std::string uid = std::to_string(getpwnam("nobody")->pw_uid);
  const ToolRun run = RunProgram("setpriv", {"--reuid=" + uid, "--regid=" + uid, "--clear-groups",
                                             std::string(ZQ_BINARY_DIR) + "/zqtool", "monitor"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(
      run.err.find("monitor folder " + folder_ + ": no right to read it (owner uid 0, mode 0700)"),
      std::string::npos)
      << run.err;
}

TEST_F(MonitorTrust, ADoorOfAnotherUserIsRefused) {
  if (geteuid() != 0 || getpwnam("nobody") == nullptr) GTEST_SKIP() << "needs root and nobody";
  ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  const std::string status =
      RawFrame(hw::MonitorMessage::kStatus, "node=1\ncaller=FAKE\nleft=5\nline=x\nin_door=1\n");
  // The folder and the socket file are both root's, and the frames are well formed, so only the
  // uid of the serving process can give this door away.
  FakeDoor door(hw::MonitorSocketPath(folder_, 1), hw::EncodeHello() + status, true);
  ASSERT_TRUE(door.Ok());
  const ToolRun list = RunTool({"monitor"});
  EXPECT_EQ(list.out.find("FAKE"), std::string::npos) << list.out;
  EXPECT_NE(list.err.find("served by uid"), std::string::npos) << list.err;
  const ToolRun attach = RunTool({"monitor", "1"});
  EXPECT_EQ(attach.exitCode, 1);
  EXPECT_NE(attach.err.find("served by uid"), std::string::npos) << attach.err;
}

// A clipboard write (OSC 52), a title and a forged line reach the sysop's
// terminal as visible text only.
TEST_F(MonitorTrust, ADoorsControlBytesArePrintedEscaped) {
  ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  const std::string status =
      RawFrame(hw::MonitorMessage::kStatus,
               "node=1\ncaller=EVE\x1b]52;c;aGk=\x07\nleft=5\nline=\x1b]0;owned\x07\nin_door=1\n");
  {
    FakeDoor door(hw::MonitorSocketPath(folder_, 1), hw::EncodeHello() + status, false);
    ASSERT_TRUE(door.Ok());
    const ToolRun list = RunTool({"monitor"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // Control bytes are shown in caret form: 0x1b as ^[ and 0x07 as ^G.
    EXPECT_NE(list.out.find("EVE^[]52;c;aGk=^G"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("^[]0;owned^G"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find('\x1b'), std::string::npos);
  }
  // The killed door left its socket file behind, and bind fails on a path that exists.
  unlink(hw::MonitorSocketPath(folder_, 1).c_str());
  // This door says goodbye without a hello. Its newline must come out as ^J, or the rest would
  // stand on a line of its own and pass for a message of zqtool.
  FakeDoor refusing(hw::MonitorSocketPath(folder_, 1),
                    RawFrame(hw::MonitorMessage::kBye, "no\x1b[2J\nzqtool: forged"), false);
  ASSERT_TRUE(refusing.Ok());
  const ToolRun attach = RunTool({"monitor", "1"});
  EXPECT_EQ(attach.exitCode, 1);
  EXPECT_NE(attach.err.find("no^[[2J^Jzqtool: forged"), std::string::npos) << attach.err;
  EXPECT_EQ(attach.err.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace tooltest
