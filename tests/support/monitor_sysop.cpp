/*
 * Holds one monitor connection from construction to destruction; a failed connect first shows in
 * ThrowsOut, which trades hellos before it sends the key.
 */
#include "support/monitor_sysop.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "console/keys.hpp"
#include "monitor/monitor_protocol.hpp"
#include "monitor/monitor_socket.hpp"

namespace hwtest {

SysopAtMonitor::SysopAtMonitor(const std::string& folder, int node)
    : fd_(hw::ConnectToMonitorSocket(hw::MonitorSocketPath(folder, node))) {}

SysopAtMonitor::~SysopAtMonitor() {
  if (fd_ >= 0) close(fd_);
}

testing::AssertionResult SysopAtMonitor::ThrowsOut() {
  if (fd_ < 0) return testing::AssertionFailure() << "no monitor socket: " << strerror(errno);
  if (!Send(hw::EncodeHello())) return testing::AssertionFailure() << "hello not sent";
  hw::FrameReader in;
  char buf[8192];
  std::optional<hw::MonitorFrame> reply;
  while (!reply) {
    pollfd p{.fd = fd_, .events = POLLIN, .revents = 0};
    // A timeout or poll error becomes 0, as if the door had closed; the 10 seconds start anew for
    // each piece of a frame.
    const ssize_t n = poll(&p, 1, 10000) == 1 ? recv(fd_, buf, sizeof buf, 0) : 0;
    if (n <= 0) return testing::AssertionFailure() << "the door did not greet the monitor";
    in.Feed(std::string_view(buf, static_cast<size_t>(n)));
    reply = in.Next();
  }
  if (hw::DecodeHello(*reply) != hw::kMonitorProtocolVersion) {
    return testing::AssertionFailure() << "no hello from the door";
  }
  // Success means only that the key was sent, not that the door acted on it.
  return Send(hw::EncodeKey(hw::kKeyF8)) ? testing::AssertionSuccess()
                                         : testing::AssertionFailure() << "F8 not sent";
}

bool SysopAtMonitor::Send(const std::string& frame) {
  // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; a partial send
  // counts as failure.
  return send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
}

}  // namespace hwtest
