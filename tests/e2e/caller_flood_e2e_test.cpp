// A caller who sends far more than the door reads, on the socket lines a host
// hands over: the door keeps a bounded type-ahead and lets the connection's own
// flow control hold the caller back, and the sysop's keys still act.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "console/keys.hpp"
#include "monitor/monitor_protocol.hpp"
#include "monitor/monitor_socket.hpp"
#include "support/door_harness.hpp"
#include "support/door_process.hpp"
#include "support/host_launcher.hpp"
#include "support/monitor_sysop.hpp"
#include "support/peak_memory.hpp"
#include "support/temp_dir.hpp"

namespace hwtest {
namespace {

constexpr size_t kFloodBytes = size_t{1} << 30;
// How long the caller floods before the sysop acts: pulling every byte in, the
// door grows by hundreds of megabytes in this time.
constexpr auto kFloodFor = std::chrono::seconds(3);

// Writes chunks of 'a' (each opened by `lead`) to fd until kFloodBytes went
// out, the line fails or stop is set.
class Flood {
 public:
  explicit Flood(int fd, std::string lead = "")
      : lead_(std::move(lead)), thread_([this, fd] { Run(fd); }) {}
  ~Flood() {
    stop_ = true;
    thread_.join();
  }
  size_t Sent() const { return sent_; }

 private:
  void Run(int fd) {
    std::string chunk(64 * 1024, 'a');
    chunk.replace(0, lead_.size(), lead_);
    while (!stop_ && sent_ < kFloodBytes) {
      const ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent_ += static_cast<size_t>(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        pollfd p{.fd = fd, .events = POLLOUT, .revents = 0};
        poll(&p, 1, 100);
      } else {
        return;
      }
    }
  }
  std::string lead_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> sent_{0};
  std::thread thread_;
};

struct FloodCase {
  const char* name;
  HostLine line;
  const char* com1;
};

TEST(CallerFloodE2E, PeakMemoryStaysSmallAndTheSysopStillActs) {
  const std::string doorPath = std::string(ZQ_BINARY_DIR) + "/zqtrivia";
  for (const FloodCase& c : {FloodCase{"fd:3", HostLine::kTcpAsDescriptor, "fd:3"},
                             FloodCase{"stdio", HostLine::kTcpAsStdio, "stdio"}}) {
    SCOPED_TRACE(c.name);
    TempDir dir(false);
    WriteStandInInstallation(dir);
    const std::string monitors = dir.File("monitor");
    HostedDoor door(c.line, {.argv = {doorPath, "DOOR.CFG"},
                             .workDir = dir.Path(),
                             .env = {std::string("HATCHWORK_COM1=") + c.com1,
                                     "HATCHWORK_MONITOR_DIR=" + monitors},
                             .descriptor = 3});
    ASSERT_TRUE(door.Caller().WaitForReceived("Your choice please"));
    {
      Flood flood(door.Caller().LineFd());
      const auto until = std::chrono::steady_clock::now() + kFloodFor;
      while (std::chrono::steady_clock::now() < until && flood.Sent() < kFloodBytes) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      const long peakKib = PeakRssKib(door.Pid());
      EXPECT_GT(peakKib, 0);
      EXPECT_LT(peakKib, PeakRssLimitKib()) << "after " << flood.Sent() << " bytes";
      SysopAtMonitor sysop(monitors);
      ASSERT_TRUE(sysop.ThrowsOut());
      EXPECT_EQ(door.WaitForExit(), 0) << "the sysop's F8 did not end the call";
    }
  }
}

// The door on a socket pair whose other end is all the caller there is: no
// terminal answers for it.
class BareSocketCall {
 public:
  BareSocketCall() {
    WriteStandInInstallation(dir_);
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    caller_ = ends[0];
    door_ = std::make_unique<DoorProcess>(DoorProcessOptions{.workDir = dir_.Path(),
                                                             .args = {"DOOR.CFG"},
                                                             .env = {"HATCHWORK_COM1=fd:3"},
                                                             .log = dir_.File("door.log"),
                                                             .handFd = ends[1]});
    close(ends[1]);
  }
  ~BareSocketCall() {
    door_.reset();
    close(caller_);
  }
  int Caller() const { return caller_; }
  DoorProcess& Door() { return *door_; }

 private:
  TempDir dir_{false};
  int caller_ = -1;
  std::unique_ptr<DoorProcess> door_;
};

// A caller who answers the door's terminal questions with a cursor report
// that never ends ("ESC [" and no "R") and goes on sending: the answer is
// looked for in bounded memory, the wait for it ends when it should, and the
// BBS's SIGTERM ends the call meanwhile.
TEST(CallerFloodE2E, AReportThatNeverEndsKeepsTheStartUpBounded) {
  BareSocketCall call;
  Flood flood(call.Caller(), "\x1b[");
  std::this_thread::sleep_for(kFloodFor);
  const long peakKib = PeakRssKib(call.Door().Pid());
  EXPECT_GT(peakKib, 0);
  EXPECT_LT(peakKib, PeakRssLimitKib()) << "after " << flood.Sent() << " bytes";
  kill(call.Door().Pid(), SIGTERM);
  EXPECT_TRUE(call.Door().WaitForExit(std::chrono::seconds(2)).has_value())
      << "SIGTERM did not end the call during the flood";
}

// A caller who sends from the first moment without end: the ANSI test still
// asks twice and goes on, as it does when nothing comes back.
TEST(CallerFloodE2E, TheAnsiTestEndsWhileTheCallerSends) {
  BareSocketCall call;
  Flood flood(call.Caller());
  std::string received;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until &&
         received.find("Your choice please") == std::string::npos) {
    pollfd p{.fd = call.Caller(), .events = POLLIN, .revents = 0};
    char buf[4096];
    const ssize_t n =
        poll(&p, 1, 100) == 1 ? recv(call.Caller(), buf, sizeof buf, MSG_DONTWAIT) : 0;
    if (n > 0) received.append(buf, static_cast<size_t>(n));
  }
  EXPECT_NE(received.find("Your choice please"), std::string::npos)
      << "still in the ANSI test after 10 s";
}

}  // namespace
}  // namespace hwtest
