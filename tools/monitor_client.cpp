#include "monitor_client.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "console/keys.hpp"
#include "console/local_terminal.hpp"
#include "monitor/live_node.hpp"
#include "monitor/monitor_protocol.hpp"
#include "monitor/monitor_socket.hpp"
#include "platform/numbers.hpp"
#include "platform/unique_fd.hpp"
#include "text_encoding.hpp"

namespace zqtool {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kReplySeconds = 3;   // a live door answers at its next wait, well within this
constexpr int kPollMs = 1000;      // for the console's own timed redraws (its footer)
constexpr char kDetachKey = 0x1D;  // Ctrl-]

volatile sig_atomic_t gStop = 0;
void OnStop(int) { gStop = 1; }

class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  int fd() const { return fd_.get(); }

  bool Send(const std::string& frame) {
    return send(fd_.get(), frame.data(), frame.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(frame.size());
  }
  // The next frame, waiting up to the receive timeout; nullopt at the end or
  // when the door does not answer in time.
  std::optional<hw::MonitorFrame> Receive() {
    for (;;) {
      if (auto frame = in_.Next()) return frame;
      if (ReadSome() <= 0) return std::nullopt;
    }
  }
  // Bytes read; 0 when the door has gone (or spoke no protocol), -1 when
  // nothing came within the receive timeout.
  ssize_t ReadSome() {
    char buf[8192];
    for (;;) {
      const ssize_t n = recv(fd_.get(), buf, sizeof buf, 0);
      if (n > 0) {
        in_.Feed(std::string_view(buf, static_cast<size_t>(n)));
        return in_.Broken() ? 0 : n;
      }
      if (n < 0 && errno == EINTR && !gStop) continue;
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? -1 : 0;
    }
  }
  hw::FrameReader& Frames() { return in_; }

 private:
  hw::UniqueFd fd_;
  hw::FrameReader in_;
};

// A text from a door, fit for the sysop's terminal: control bytes shown as ^X,
// never sent as they are.
std::string Shown(std::string_view doorText) { return Cp437ToUtf8(doorText); }

// Connects to a node's socket that this user or root serves; what is wrong in
// *why otherwise.
std::optional<int> Greet(int node, std::string* why) {
  const std::string path = hw::MonitorSocketPath(hw::MonitorFolder(), node);
  hw::UniqueFd fd(hw::ConnectToMonitorSocket(path));
  if (!fd.valid()) {
    *why = errno == ENOENT || errno == ECONNREFUSED
               ? "no door is running on node " + hw::PlainNumber(node)
               : path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (std::string problem = hw::MonitorServerProblem(path, fd.get()); !problem.empty()) {
    *why = problem;
    return std::nullopt;
  }
  timeval patience{.tv_sec = kReplySeconds, .tv_usec = 0};
  setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  return fd.release();
}

bool Hello(Connection& c, std::string* why) {
  if (!c.Send(hw::EncodeHello())) {
    *why = "the door closed the connection";
    return false;
  }
  const auto reply = c.Receive();
  if (reply && hw::DecodeHello(*reply) == hw::kMonitorProtocolVersion) return true;
  *why = reply && reply->type == hw::MonitorMessage::kBye ? Shown(hw::DecodeBye(*reply))
                                                          : "the door did not answer";
  return false;
}

// A node's status; nullopt (and *why when it is more than a door gone) otherwise.
std::optional<hw::NodeStatus> AskStatus(int node, std::string* why) {
  const auto fd = Greet(node, why);
  if (!fd) {
    if (why->starts_with("no door is running")) why->clear();
    return std::nullopt;
  }
  Connection c(*fd);
  if (!Hello(c, why)) return std::nullopt;
  while (auto frame = c.Receive()) {
    if (auto status = hw::DecodeStatus(*frame)) {
      c.Send(hw::EncodeBye("listed"));
      return status;
    }
  }
  return std::nullopt;
}

void InstallStopHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
}

// The frames read so far applied to the copy of the door's screen; false once
// the call has ended (the door's reason in *ended).
bool ApplyFrames(Connection& c, hw::CellScreen& cells, std::string* ended) {
  while (auto frame = c.Frames().Next()) {
    if (frame->type == hw::MonitorMessage::kScreen) hw::ApplyScreen(*frame, cells);
    if (frame->type == hw::MonitorMessage::kBye) {
      *ended = Shown(hw::DecodeBye(*frame));
      return false;
    }
  }
  return true;
}

bool TakeFrames(Connection& c, hw::CellScreen& cells, std::string* ended) {
  if (c.ReadSome() == 0) {
    *ended = "the call has ended";
    return false;
  }
  return ApplyFrames(c, cells, ended);
}

// The sysop's keys go to the door as they are, but Ctrl-] (detach, returns
// false) and F5, which a monitor does not offer.
bool PassKeys(Connection& c, hw::LocalTerminal& console) {
  while (auto key = console.ReadKey()) {
    if (*key == std::string(1, kDetachKey)) return false;
    const uint16_t code = hw::KeyCode(*key);
    if (code == hw::kKeyF5) {
      console.Beep();
      console.Notice("F5 is not offered: a shell is started only at the door's own console");
      continue;
    }
    c.Send(hw::EncodeKey(code));
  }
  return true;
}

// False, having said why, when the monitor folder is not to be trusted (or read).
bool FolderTrusted(const std::string& folder, std::ostream& err) {
  const std::string problem = hw::MonitorFolderProblem(folder);
  if (problem.empty()) return true;
  err << "zqtool: monitor folder " << folder << ": " << problem << "\n";
  return false;
}

}  // namespace

std::vector<hw::NodeStatus> RunningNodes() {
  std::vector<hw::NodeStatus> nodes;
  const std::string folder = hw::MonitorFolder();
  if (!hw::MonitorFolderProblem(folder).empty()) return nodes;
  for (int node : hw::MonitorSocketNodes(folder)) {
    // A socket nobody answers on was left by a door that is gone.
    std::string why;
    if (auto status = AskStatus(node, &why)) nodes.push_back(*status);
  }
  return nodes;
}

std::vector<hw::NodePresence> AskPresences(int patienceMs) {
  std::vector<hw::NodePresence> presences;
  const std::string folder = hw::MonitorFolder();
  if (!hw::MonitorFolderProblem(folder).empty()) return presences;
  // Node 0 is nobody's: every peer socket in the folder is asked.
  hw::PeerQuery query(folder, 0, hw::EncodeWho());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
  while (!query.Done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd fds[hw::WaitSource::kMaxPollFds];
    const size_t n = query.PollFds(fds);
    if (left.count() <= 0 || poll(fds, n, static_cast<int>(left.count())) <= 0) break;
    query.Serve();
  }
  for (const hw::PeerQuery::Reply& reply : query.Replies()) {
    // A door speaks only for its own node.
    if (auto p = hw::DecodePresence(reply.packet); p && p->node == reply.node) {
      presences.push_back(*p);
    }
  }
  std::sort(presences.begin(), presences.end(),
            [](const auto& a, const auto& b) { return a.node < b.node; });
  return presences;
}

int ListMonitoredNodes(std::ostream& out, std::ostream& err) {
  const std::string folder = hw::MonitorFolder();
  if (!FolderTrusted(folder, err)) return kExitFailed;
  bool any = false;
  for (int node : hw::MonitorSocketNodes(folder)) {
    std::string why;
    const auto status = AskStatus(node, &why);
    if (!why.empty()) err << "zqtool: node " << node << ": " << why << "\n";
    if (!status) continue;  // a socket left by a door that is gone
    if (!any) out << "Node  Caller                     Left  Line              In door\n";
    any = true;
    out << hw::PadLeft(hw::PlainNumber(status->node), 4) << "  "
        << hw::PadField(Cp437ToUtf8(status->caller), 25) << "  "
        << hw::PadLeft(hw::PlainNumber(status->minutesLeft), 4) << "  "
        << hw::PadField(Shown(status->line), 16) << "  "
        << hw::PadLeft(hw::PlainNumber(status->minutesInDoor), 4) << " min"
        << (status->duelNode > 0 ? "  duels node " + hw::PlainNumber(status->duelNode) : "")
        << "\n";
  }
  if (!any) err << "zqtool: no door is running (monitor folder " << folder << ")\n";
  return any ? kExitOk : kExitFailed;
}

int AttachToNode(int node, std::ostream& err) {
  if (!FolderTrusted(hw::MonitorFolder(), err)) return kExitFailed;
  std::string why;
  const auto fd = Greet(node, &why);
  if (!fd) {
    err << "zqtool: " << why << "\n";
    return kExitFailed;
  }
  Connection c(*fd);
  if (!Hello(c, &why)) {
    err << "zqtool: node " << node << ": " << why << "\n";
    return kExitFailed;
  }
  std::unique_ptr<hw::LocalTerminal> console = hw::OpenMonitorConsole(
      "Node " + hw::PlainNumber(node) + " - Ctrl-] detaches, the call goes on. F5 is not offered.");
  if (!console->Attached()) {
    err << "zqtool: monitor needs a terminal\n";
    return kExitUsage;
  }
  InstallStopHandlers();
  hw::CellScreen cells;
  uint64_t shown = cells.Version() - 1;
  std::string ended;
  // The hello's read may have brought the first screen along.
  bool attached = ApplyFrames(c, cells, &ended);
  while (attached && !gStop) {
    if (cells.Version() != shown || console->NeedsRedraw()) {
      shown = cells.Version();
      console->Present(cells);
    }
    pollfd fds[2] = {{.fd = c.fd(), .events = POLLIN, .revents = 0},
                     {.fd = console->KeyFd(), .events = POLLIN, .revents = 0}};
    if (poll(fds, 2, kPollMs) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) attached = TakeFrames(c, cells, &ended);
    if (attached && fds[1].revents != 0) attached = PassKeys(c, *console);
    if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) break;
  }
  if (ended.empty()) c.Send(hw::EncodeBye("detached"));
  console->Shutdown();
  if (!ended.empty()) {
    err << "zqtool: node " << node << ": " << ended << "\n";
  } else {
    err << "zqtool: detached from node " << node << "; the call goes on\n";
  }
  return kExitOk;
}

}  // namespace zqtool
