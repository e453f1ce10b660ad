// The door's side of the monitors with real sockets in a temporary folder: the
// socket's rights and the stale one replaced, screens and keys both ways, a
// monitor that stops reading or dies never holding the door, and peers of
// another user refused.
#include "monitor/monitor_terminal.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "monitor/monitor_socket.hpp"
#include "support/temp_dir.hpp"

namespace hw {
namespace {

using hwtest::TempDir;

constexpr int kNode = 3;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// A monitor as a test drives it: a plain socket and the frames it got.
class TestMonitor {
 public:
  explicit TestMonitor(const std::string& path) : fd_(ConnectToMonitorSocket(path)) {
    EXPECT_GE(fd_, 0) << std::strerror(errno);
  }
  ~TestMonitor() {
    if (fd_ >= 0) close(fd_);
  }
  void Send(const std::string& frame) {
    ASSERT_EQ(send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(frame.size()));
  }
  // Applies everything that has arrived; returns the frames taken.
  std::vector<MonitorFrame> Drain() {
    std::vector<MonitorFrame> got;
    char buf[65536];
    for (;;) {
      const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      in_.Feed(std::string_view(buf, static_cast<size_t>(n)));
    }
    while (auto frame = in_.Next()) {
      if (frame->type == MonitorMessage::kScreen) {
        EXPECT_TRUE(ApplyScreen(*frame, screen_));
      }
      if (frame->type == MonitorMessage::kStatus) status_ = DecodeStatus(*frame);
      got.push_back(*frame);
    }
    return got;
  }
  void Close() {
    close(fd_);
    fd_ = -1;
  }
  const CellScreen& Screen() const { return screen_; }
  const std::optional<NodeStatus>& Status() const { return status_; }

 private:
  int fd_;
  FrameReader in_;
  CellScreen screen_;
  std::optional<NodeStatus> status_;
};

class MonitorTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    const int fd = ListenForMonitors(folder_, kNode, &why);
    ASSERT_GE(fd, 0) << why;
    auto inner = std::make_unique<ScriptedTerminal>();
    console_ = inner.get();
    hub_ = std::make_unique<MonitorTerminal>(std::move(inner), fd, path_, [] {
      return NodeStatus{.node = kNode, .caller = "JOHN DOE", .minutesLeft = 45, .line = "stdio"};
    });
  }
  // One turn of the door's wait loop: serve the sockets, draw when asked.
  void Turn() {
    hub_->ReadKey();
    if (hub_->NeedsRedraw()) hub_->Present(cells_);
  }
  void Greet(TestMonitor& m) {
    m.Send(EncodeHello());
    Turn();
  }

  TempDir dir_{false};
  std::string folder_ = dir_.File("monitor");
  std::string path_ = MonitorSocketPath(folder_, kNode);
  CellScreen cells_;
  ScriptedTerminal* console_ = nullptr;
  std::unique_ptr<MonitorTerminal> hub_;
};

TEST(MonitorSocket, OwnerOnlyAStaleSocketReplacedAndNothingElseTaken) {
  TempDir dir(false);
  const std::string folder = dir.File("monitor");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // A door that died leaves its socket behind: bound, nobody listening.
  const std::string stale = MonitorSocketPath(folder, 1);
  const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{.sun_family = AF_UNIX, .sun_path = {}};
  std::strcpy(addr.sun_path, stale.c_str());
  ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(dead);

  std::string why;
  const int fd = ListenForMonitors(folder, 1, &why);
  ASSERT_GE(fd, 0) << why;
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(ModeOf(stale), 0600u);
  const int probe = ConnectToMonitorSocket(stale);
  EXPECT_GE(probe, 0) << "the new socket is not listening";
  close(probe);

  // A live door's socket, and a file that is no socket, stay as they are.
  EXPECT_EQ(ListenForMonitors(folder, 1, &why), -1);
  EXPECT_NE(why.find("another door"), std::string::npos) << why;
  dir.Write("monitor/node2.sock", "not a socket");
  EXPECT_EQ(ListenForMonitors(folder, 2, &why), -1);
  EXPECT_EQ(dir.Read("monitor/node2.sock"), "not a socket");
  EXPECT_EQ(MonitorSocketNodes(folder), (std::vector<int>{1, 2}));
  close(fd);
}

TEST_F(MonitorTerminalTest, MonitorsSeeTheScreenAndTheirKeysReachTheDoorButF5) {
  cells_.WriteText(1, 1, "Your choice please", 0x0E);
  TestMonitor a(path_), b(path_);
  Greet(a);
  Greet(b);
  EXPECT_EQ(hub_->MonitorCount(), 2u);
  for (TestMonitor* m : {&a, &b}) {
    const auto frames = m->Drain();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(DecodeHello(frames[0]), kMonitorProtocolVersion);
    ASSERT_TRUE(m->Status());
    EXPECT_EQ(m->Status()->caller, "JOHN DOE");
    EXPECT_EQ(m->Screen().Copy(), cells_.Copy());
  }

  // Changes go out as they are presented, the console is drawn as before.
  const int presents = console_->presents();
  cells_.WriteText(24, 1, "1 (38400E) JOHN DOE", 0x70);
  cells_.SetCursor(10, 20);
  hub_->Present(cells_);
  EXPECT_EQ(console_->presents(), presents + 1);
  a.Drain();
  EXPECT_EQ(a.Screen().Copy(), cells_.Copy());
  EXPECT_EQ(a.Screen().CursorCol(), 20);

  for (uint16_t code : {kKeyUp, uint16_t{'a'}, kKeyF5, kKeyF8}) a.Send(EncodeKey(code));
  std::vector<std::string> keys;
  for (int i = 0; i < 10; ++i) {
    if (auto key = hub_->ReadKey()) keys.push_back(*key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{ExtendedKey(kKeyUp), "a", ExtendedKey(kKeyF8)}));
  // The console's own keys still come first.
  console_->PushKey("x");
  b.Send(EncodeKey('y'));
  EXPECT_EQ(hub_->ReadKey(), "x");
  EXPECT_EQ(hub_->ReadKey(), "y");
}

TEST_F(MonitorTerminalTest, AStoppedMonitorNeverHoldsTheDoorAndGetsAFullScreenWhenItReads) {
  TestMonitor stopped(path_), watching(path_);
  Greet(stopped);
  Greet(watching);
  // Far more screen than any socket buffer holds, while one monitor reads nothing.
  for (int step = 0; step < 3000; ++step) {
    for (int row = 1; row <= 25; ++row) {
      cells_.WriteText(row, 1, std::string(80, static_cast<char>('A' + (step + row) % 26)),
                       static_cast<uint8_t>(step));
    }
    hub_->Present(cells_);
    if (step % 100 == 0) {
      Turn();
      watching.Drain();
    }
  }
  Turn();
  watching.Drain();
  EXPECT_EQ(watching.Screen().Copy(), cells_.Copy());
  EXPECT_EQ(hub_->MonitorCount(), 2u);

  // It reads again: what was dropped is made good by one full screen.
  bool full = false;
  for (int i = 0; i < 200 && stopped.Screen().Copy() != cells_.Copy(); ++i) {
    for (const MonitorFrame& f : stopped.Drain()) {
      full = full || (f.type == MonitorMessage::kScreen && f.payload[0] == 1);
    }
    Turn();
  }
  EXPECT_EQ(stopped.Screen().Copy(), cells_.Copy());
  EXPECT_TRUE(full);
}

TEST_F(MonitorTerminalTest, AMonitorThatDiesIsForgottenAndTheSocketGoesAtShutdown) {
  {
    TestMonitor dying(path_);
    Greet(dying);
    dying.Send(EncodeKey('q'));
    dying.Close();  // killed mid-stream: its key may come or not, nothing else
  }
  for (int i = 0; i < 3; ++i) Turn();
  EXPECT_EQ(hub_->MonitorCount(), 0u);
  cells_.WriteText(1, 1, "still here", 0x07);
  hub_->Present(cells_);
  EXPECT_GT(console_->presents(), 0);

  TestMonitor late(path_);
  Greet(late);
  hub_->Shutdown();
  const auto frames = late.Drain();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(DecodeBye(frames.back()), "the call has ended");
  struct stat st {};
  EXPECT_NE(lstat(path_.c_str(), &st), 0) << "the socket outlived the door";
}

// Connections that never say hello lose their places when their time is up: the
// door's one wait wakes for it (the hello timer is among its descriptors only
// while a hello is awaited), and the sysop's monitor gets in.
TEST(MonitorHello, SilentConnectionsAreDroppedAndDoNotKeepTheSysopOut) {
  TempDir dir(false);
  const std::string folder = dir.File("monitor"), path = MonitorSocketPath(folder, 1);
  std::string why;
  const int listenFd = ListenForMonitors(folder, 1, &why);
  ASSERT_GE(listenFd, 0) << why;
  MonitorTerminal hub(
      std::make_unique<ScriptedTerminal>(), listenFd, path, [] { return NodeStatus{}; },
      std::chrono::milliseconds(300));
  auto pollSet = [&hub] {
    std::vector<pollfd> fds(LocalTerminal::kMaxPollFds);
    fds.resize(hub.PollFds(fds));
    return fds;
  };
  EXPECT_EQ(pollSet().size(), 1u) << "only the listening socket while nobody connects";

  std::vector<std::unique_ptr<TestMonitor>> silent;
  for (size_t i = 0; i < MonitorTerminal::kMaxMonitors; ++i) {
    silent.push_back(std::make_unique<TestMonitor>(path));
    hub.ReadKey();  // accepted, as the door's next wait does
  }
  EXPECT_EQ(hub.MonitorCount(), MonitorTerminal::kMaxMonitors);
  EXPECT_EQ(pollSet().size(), 2 + MonitorTerminal::kMaxMonitors);
  // The door sleeps in its wait; the timer among the descriptors wakes it, at
  // most once for each connection (they were accepted one after another).
  for (size_t wakes = 0; wakes < silent.size() && hub.MonitorCount() > 0; ++wakes) {
    std::vector<pollfd> fds = pollSet();
    ASSERT_EQ(poll(fds.data(), fds.size(), 10000), 1) << "nothing woke the wait";
    hub.Serve();
  }
  EXPECT_EQ(hub.MonitorCount(), 0u);
  for (auto& m : silent) {
    const auto frames = m->Drain();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(DecodeBye(frames[0]), "no hello in time");
  }
  EXPECT_EQ(pollSet().size(), 1u);

  TestMonitor sysop(path);
  sysop.Send(EncodeHello());
  for (int i = 0; i < 100 && hub.MonitorCount() == 0; ++i) {
    hub.ReadKey();
    usleep(1000);
  }
  hub.ReadKey();
  EXPECT_EQ(hub.MonitorCount(), 1u);
  const auto frames = sysop.Drain();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(DecodeHello(frames[0]), kMonitorProtocolVersion);
  EXPECT_EQ(pollSet().size(), 2u) << "a greeted monitor needs no timer";
}

// In a forked child: 0 when the peer of another user got no screen.
int ConnectAsNobody(const std::string& path, bool throughTheFolder) {
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr || setgroups(0, nullptr) != 0) return 10;
  if (setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0) return 11;
  if (throughTheFolder) {
    // Files are still reached as root, but the socket's peer is nobody.
    if (setresuid(nobody->pw_uid, nobody->pw_uid, 0) != 0) return 12;
    setfsuid(0);
  } else if (setuid(nobody->pw_uid) != 0) {
    return 12;
  }
  const int fd = ConnectToMonitorSocket(path);
  if (fd < 0) return throughTheFolder ? 20 : (errno == EACCES ? 0 : 21);
  if (!throughTheFolder) return 22;
  const std::string hello = EncodeHello();
  send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
  FrameReader in;
  char buf[8192];
  for (;;) {
    pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
    if (poll(&p, 1, 10000) <= 0) return 23;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return 0;
    in.Feed(std::string_view(buf, static_cast<size_t>(n)));
    while (auto frame = in.Next()) {
      if (frame->type != MonitorMessage::kBye) return 24;
      if (DecodeBye(*frame).find("refused") == std::string::npos) return 25;
    }
  }
}

TEST_F(MonitorTerminalTest, APeerOfAnotherUserIsRefused) {
  if (geteuid() != 0 || getpwnam("nobody") == nullptr) GTEST_SKIP() << "needs root and nobody";
  for (bool throughTheFolder : {false, true}) {
    const pid_t child = fork();
    if (child == 0) _exit(ConnectAsNobody(path_, throughTheFolder));
    int status = -1;
    for (int i = 0; i < 2000 && waitpid(child, &status, WNOHANG) == 0; ++i) {
      Turn();
      usleep(5000);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "through the folder: " << throughTheFolder;
    EXPECT_EQ(hub_->MonitorCount(), 0u);
  }
}

}  // namespace
}  // namespace hw
