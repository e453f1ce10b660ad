// A caller who sends far more than the door reads, on the socket lines a host
// hands over: the door keeps a bounded type-ahead and lets the connection's own
// flow control hold the caller back, and the sysop's keys still act.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "console/keys.hpp"
#include "monitor/monitor_protocol.hpp"
#include "monitor/monitor_socket.hpp"
#include "support/door_harness.hpp"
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

// Writes 'a' to fd until kFloodBytes went out, the line fails or stop is set.
class Flood {
 public:
  explicit Flood(int fd) : thread_([this, fd] { Run(fd); }) {}
  ~Flood() {
    stop_ = true;
    thread_.join();
  }
  size_t Sent() const { return sent_; }

 private:
  void Run(int fd) {
    const std::string chunk(64 * 1024, 'a');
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

}  // namespace
}  // namespace hwtest
