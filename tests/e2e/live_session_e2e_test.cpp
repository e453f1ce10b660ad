// The real program during a call: the caller on a pseudo-terminal made here
// (the door opens its slave as COM1), the sysop's console inside tmux on a
// private socket. The sysop's F8 and the caller's hang-up both end the call with
// the drop file written back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace hwtest {
namespace {

constexpr int kPatienceMs = 30000;  // upper bound for anything to show up

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The caller's end of the line. What the door sends is collected; its
// cursor-position request is answered as an ANSI terminal would.
class CallerLine {
 public:
  CallerLine() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Only this process may hold the caller's side (not tmux, started from
    // here), or closing it would hang up nothing.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
  }
  ~CallerLine() { HangUp(); }

  bool Ok() const { return master_ >= 0; }
  std::string SlavePath() const { return ttyname(slave_); }
  const std::string& Received() const { return received_; }

  // Takes what arrives within ms.
  void Pump(int ms) {
    if (master_ < 0) {
      poll(nullptr, 0, ms);
      return;
    }
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN)) return;
    char buf[4096];
    ssize_t n = 0;
    while ((n = read(master_, buf, sizeof buf)) > 0) {
      const size_t before = received_.size();
      received_.append(buf, static_cast<size_t>(n));
      const size_t from = before >= 3 ? before - 3 : 0;
      if (received_.find("\x1b[6n", from) != std::string::npos) {
        const char answer[] = "\x1b[1;1R";
        [[maybe_unused]] ssize_t w = write(master_, answer, sizeof answer - 1);
      }
    }
  }

  void HangUp() {
    for (int* fd : {&master_, &slave_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }

 private:
  int master_ = -1, slave_ = -1;
  std::string received_;
};

// A tmux server of our own, the door running in its only window.
class SysopConsole {
 public:
  explicit SysopConsole(const TempDir& dir)
      : socket_(dir.File("tmux.sock")), config_(dir.File("tmux.conf")) {
    dir.Write("tmux.conf", "set -g status off\n");
  }
  ~SysopConsole() { Tmux("kill-server"); }

  void Start(const std::string& command) {
    Tmux("new-session -d -s door -x 80 -y 25 " + Quoted(command));
  }
  std::string Screen() { return Tmux("capture-pane -p -t door"); }
  void Keys(const std::string& keys) { Tmux("send-keys -t door " + keys); }

 private:
  std::string Tmux(const std::string& args) {
    return Shell("tmux -S " + Quoted(socket_) + " -f " + Quoted(config_) + " " + args +
                 " 2>/dev/null");
  }
  std::string socket_, config_;
};

std::string DoorSys(int minutes) {
  const std::vector<std::string> lines = {"COM1:",
                                          "38400",
                                          "8",
                                          "1",
                                          "38400",
                                          "Y",
                                          "N",
                                          "N",
                                          "N",
                                          "JOHN DOE",
                                          "SPRINGFIELD",
                                          "555-0100",
                                          "555-0101",
                                          "SECRET",
                                          "100",
                                          "12",
                                          "03/20/26",
                                          std::to_string(minutes * 60),
                                          std::to_string(minutes),
                                          "GR",
                                          "23",
                                          "N",
                                          "1,2,3",
                                          "2",
                                          "12/31/99",
                                          "7",
                                          "Z",
                                          "4",
                                          "9",
                                          "120",
                                          "2048",
                                          "01/02/70",
                                          "C:\\BBS\\MAIN\\",
                                          "C:\\BBS\\GEN\\",
                                          "SAM SYSOP",
                                          "JD",
                                          "02:00",
                                          "Y",
                                          "Y",
                                          "Y",
                                          "7",
                                          "0",
                                          "03/19/26",
                                          "14:00",
                                          "20:15",
                                          "99",
                                          "1",
                                          "500",
                                          "900",
                                          "A regular",
                                          "3",
                                          "2"};
  // Written with bare LF line ends: the door writes CR LF, which shows the
  // file was written back.
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string Line(const std::string& text, size_t n) {
  std::istringstream in(text);
  std::string line;
  for (size_t i = 1; std::getline(in, line); ++i) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (i == n) return line;
  }
  return "";
}

class LiveSessionE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    binary_ = std::string(ZQ_BINARY_DIR) + "/zqtrivia";
    ASSERT_TRUE(std::filesystem::exists(binary_)) << binary_ << " is not built";
    ASSERT_FALSE(Shell("command -v tmux").empty()) << "tmux is not installed";
    ASSERT_TRUE(caller_.Ok());
    dir_.Write("DOOR.SYS", DoorSys(45));
    dir_.Write("DOOR.CFG", "DOOR.SYS\r\nTHE TEST BBS\r\nSAM\r\nSYSOP\r\n");
    dir_.Write("SYSOP.CFG", "ANSI.BLT\r\nPLAIN.BLT\r\nx\r\nx\r\nx\r\nx\r\n");
    for (const char* screen : {"0001.DAT", "0002.DAT", "0005.DAT", "0006.DAT", "0009.DAT"}) {
      dir_.Write(screen, std::string("[") + screen + "]");
    }
    dir_.Write("HELP.DAT", "HELP\r\n");
    dir_.Write("ZQ.DAT", "");
    console_.Start("cd " + Quoted(dir_.Path()) +
                   " && HATCHWORK_COM1=" + Quoted(caller_.SlavePath()) + " " + Quoted(binary_) +
                   " DOOR.CFG; echo $? > " + Quoted(dir_.File("exit.code")));
  }

  // Keeps the caller's line drained until cond holds or patience runs out.
  bool WaitFor(const std::function<bool()>& cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (cond()) return true;
      caller_.Pump(50);
    }
    return cond();
  }
  bool WaitForPrompt() {
    return WaitFor(
        [&] { return caller_.Received().find("Your choice please") != std::string::npos; });
  }
  // The door's exit status, -1 when it did not end.
  int WaitForExit() {
    const std::string file = dir_.File("exit.code");
    if (!WaitFor([&] { return !Line(Read(file), 1).empty(); })) return -1;
    return std::stoi(Line(Read(file), 1));
  }
  static std::string Read(const std::string& path) {
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
      char buf[4096];
      size_t n = 0;
      while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
      fclose(f);
    }
    return text;
  }

  TempDir dir_{false};
  CallerLine caller_;
  SysopConsole console_{dir_};
  std::string binary_;
};

TEST_F(LiveSessionE2E, SysopF8SaysGoodbyeAndWritesTheMinutesLeft) {
  ASSERT_TRUE(WaitForPrompt()) << caller_.Received();
  ASSERT_TRUE(WaitFor([&] { return console_.Screen().find("JOHN DOE") != std::string::npos; }))
      << console_.Screen();
  // Ten more minutes first, seen on the status line.
  console_.Keys("Up Up");
  ASSERT_TRUE(WaitFor([&] {
    const std::string row25 = Line(console_.Screen(), 25);
    return row25.size() >= 73 && (row25.substr(70, 3) == " 55" || row25.substr(70, 3) == " 54");
  })) << console_.Screen();
  console_.Keys("F8");

  EXPECT_EQ(WaitForExit(), 0);
  caller_.Pump(200);
  const std::string got = caller_.Received();
  const size_t thanks = got.find("Thank you for using");
  ASSERT_NE(thanks, std::string::npos);
  EXPECT_NE(got.find("reloads.", thanks), std::string::npos);
  const std::string doorSys = Read(dir_.File("DOOR.SYS"));
  EXPECT_NE(doorSys.find("\r\n"), std::string::npos) << "DOOR.SYS was not written back";
  const std::string left = Line(doorSys, 19);
  EXPECT_TRUE(left == "55" || left == "54") << left;
}

TEST_F(LiveSessionE2E, CallerHangingUpEndsTheCallWithTheDropFileWritten) {
  ASSERT_TRUE(WaitForPrompt()) << caller_.Received();
  caller_.HangUp();

  EXPECT_EQ(WaitForExit(), 0);
  const std::string doorSys = Read(dir_.File("DOOR.SYS"));
  EXPECT_NE(doorSys.find("\r\n"), std::string::npos) << "DOOR.SYS was not written back";
  const std::string left = Line(doorSys, 19);
  EXPECT_TRUE(left == "45" || left == "44") << left;
}

}  // namespace
}  // namespace hwtest
