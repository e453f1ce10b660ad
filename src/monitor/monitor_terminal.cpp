/*
 * Puts monitors beside a door's local terminal: each greeted monitor is shown the door's screen
 * and may send keys into it. The door's wait watches the descriptors from PollFds, Service takes
 * in connections, hellos and keys, Present sends out what changed, and ReadKey hands the queued
 * keys on. For each monitor the last screen accepted for sending is kept, so the next can go as
 * differences; one that falls behind is skipped until its output has drained and then gets a full
 * screen. Lost monitors keep their entry with fd -1 until the loop over the list is done.
 */
#include "monitor/monitor_terminal.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "console/keys.hpp"
#include "monitor/monitor_socket.hpp"

namespace hw {
namespace {

constexpr int kStatusFirstCell = 23 * CellScreen::kCols;  // rows 24 and 25

ScreenCursor CursorOf(const CellScreen& cells) {
  return {cells.CursorRow(), cells.CursorCol(), cells.CursorVisible()};
}

bool StatusRowsDiffer(const ScreenWords& a, const ScreenWords& b) {
  return !std::equal(a.begin() + kStatusFirstCell, a.end(), b.begin() + kStatusFirstCell);
}

// The key text the door's input routine takes: one character, or NUL and the
// scan code for an extended key.
std::string KeyTextOf(uint16_t code) {
  if ((code & 0xFF) != 0) return std::string(1, static_cast<char>(code & 0xFF));
  return ExtendedKey(code);
}

// What a socket call that moved no bytes means.
enum class Stalled { kRetry, kLater, kGone };
Stalled WhyStalled(ssize_t n) {
  if (n < 0 && errno == EINTR) return Stalled::kRetry;
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Stalled::kLater;
  return Stalled::kGone;
}

}  // namespace

MonitorTerminal::MonitorTerminal(std::unique_ptr<LocalTerminal> inner, int listenFd,
                                 std::string socketPath, std::function<NodeStatus()> status,
                                 std::chrono::milliseconds helloPatience)
    : inner_(std::move(inner)),
      listenFd_(listenFd),
      helloTimerFd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      helloPatience_(helloPatience),
      socketPath_(std::move(socketPath)),
      status_(std::move(status)) {
  struct stat st {};
  if (lstat(socketPath_.c_str(), &st) == 0) socketInode_ = st.st_ino;
}

MonitorTerminal::~MonitorTerminal() { Shutdown(); }

void MonitorTerminal::Shutdown() {
  if (!shut_) {
    shut_ = true;
    for (auto& m : monitors_) {
      SendTo(*m, EncodeBye("the call has ended"));
      close(m->fd);
    }
    monitors_.clear();
    close(listenFd_);
    if (helloTimerFd_ >= 0) close(helloTimerFd_);
    // Removed only while it is still the one this door bound.
    struct stat st {};
    if (lstat(socketPath_.c_str(), &st) == 0 && st.st_ino == socketInode_) {
      unlink(socketPath_.c_str());
    }
  }
  // Outside the guard: the inner terminal is shut down on each call, the destructor's included, so
  // it must bear being shut down twice.
  inner_->Shutdown();
}

bool MonitorTerminal::NeedsRedraw() const {
  if (inner_->NeedsRedraw()) return true;
  return std::any_of(monitors_.begin(), monitors_.end(),
                     [](const auto& m) { return m->greeted && m->needsFull && m->out.empty(); });
}

void MonitorTerminal::Present(const CellScreen& screen) {
  inner_->Present(screen);
  if (monitors_.empty()) return;
  const ScreenWords words = screen.Copy();
  const ScreenCursor cursor = CursorOf(screen);
  for (auto& m : monitors_) {
    if (!m->greeted) continue;
    const bool full = m->needsFull;
    std::string frames;
    // Status and screen go as one string, so they are queued or dropped together.
    if (full || StatusRowsDiffer(words, m->sent)) frames = EncodeStatus(status_());
    frames +=
        EncodeScreen(words, full ? nullptr : &m->sent, cursor, full ? nullptr : &m->sentCursor);
    // True means taken for sending, not yet received: sent is what the monitor will show once its
    // output drains. After a dropped frame sent stays old, and needsFull makes the next frame
    // independent of it.
    if (frames.empty() || SendTo(*m, frames)) {
      m->sent = words;
      m->sentCursor = cursor;
      m->needsFull = false;
    }
  }
  std::erase_if(monitors_, [](const auto& m) { return m->fd < 0; });
}

std::optional<std::string> MonitorTerminal::ReadKey() {
  // The first key read after a wait of the door that watched the sockets
  // takes only what is queued: that wait served whatever was ready
  // (ServeExtra). Keys read with no wait in between (a caller typing without
  // a pause) serve the sockets here, so monitors are never starved.
  if (watched_) {
    watched_ = false;
  } else {
    Service();
  }
  // The inner terminal's keys come first; those from monitors are handed over, one a call, when it
  // has none.
  if (auto key = inner_->ReadKey()) return key;
  if (keys_.empty()) return std::nullopt;
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

size_t MonitorTerminal::PollFds(std::span<pollfd> out) const {
  size_t n = 0;
  if (shut_ || out.empty()) return 0;
  watched_ = true;
  out[n++] = {.fd = listenFd_, .events = POLLIN, .revents = 0};
  if (helloTimerFd_ >= 0 && HelloPending() && n < out.size()) {
    out[n++] = {.fd = helloTimerFd_, .events = POLLIN, .revents = 0};
  }
  for (const auto& m : monitors_) {
    if (n == out.size()) break;
    // POLLOUT is asked for only with bytes waiting: a socket with room is ready at once, and the
    // door's wait would not sleep.
    const short events = static_cast<short>(POLLIN | (m->out.empty() ? 0 : POLLOUT));
    out[n++] = {.fd = m->fd, .events = events, .revents = 0};
  }
  return n;
}

// The order matters: a new connection is read in the same pass, a hello already waiting is read
// before deadlines are judged, and the timer is set last, from the monitors that remain. Flush can
// close a monitor, so fd is tested again before reading.
void MonitorTerminal::Service() {
  if (shut_) return;
  AcceptMonitors();
  for (auto& m : monitors_) {
    if (m->fd >= 0 && !m->out.empty()) Flush(*m);
    if (m->fd >= 0) ReadFrom(*m);
  }
  DropSilent();
  std::erase_if(monitors_, [](const auto& m) { return m->fd < 0; });
  ArmHelloTimer();
}

bool MonitorTerminal::HelloPending() const {
  return std::any_of(monitors_.begin(), monitors_.end(),
                     [](const auto& m) { return m->fd >= 0 && !m->greeted; });
}

void MonitorTerminal::DropSilent() {
  if (!timerArmedFor_ && helloTimerFd_ >= 0) return;  // nobody is awaited
  uint64_t expirations = 0;
  // The read takes the expiry off the timer, which would otherwise stay readable and keep waking
  // the wait. Who is late is decided by the clock below, not by the count read.
  if (helloTimerFd_ >= 0 && read(helloTimerFd_, &expirations, sizeof expirations) < 0) {
    expirations = 0;  // EAGAIN: not due yet
  }
  const auto now = std::chrono::steady_clock::now();
  for (auto& m : monitors_) {
    if (m->fd >= 0 && !m->greeted && now >= m->helloBy) Drop(*m, "no hello in time");
  }
}

void MonitorTerminal::ArmHelloTimer() {
  if (helloTimerFd_ < 0) return;
  itimerspec when{};  // all zero: disarmed
  std::optional<std::chrono::steady_clock::time_point> first;
  for (const auto& m : monitors_) {
    if (m->fd >= 0 && !m->greeted && (!first || m->helloBy < *first)) first = m->helloBy;
  }
  if (first == timerArmedFor_) return;
  timerArmedFor_ = first;
  if (first) {
    // The timer gets an absolute time, which fits because steady_clock on Linux counts on
    // CLOCK_MONOTONIC, the timer's own clock. 2500000000 ns become 2 s and 500000000 ns.
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(first->time_since_epoch()).count();
    // A time of zero would disarm the timer.
    when.it_value = {.tv_sec = static_cast<time_t>(ns / 1000000000),
                     .tv_nsec = static_cast<long>(ns % 1000000000) + (ns == 0 ? 1 : 0)};
  }
  timerfd_settime(helloTimerFd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

void MonitorTerminal::AcceptMonitors() {
  for (;;) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // EAGAIN: nobody else is knocking
    auto m = std::make_unique<Monitor>();
    m->fd = fd;
    m->helloBy = std::chrono::steady_clock::now() + helloPatience_;
    if (!PeerMayMonitor(fd)) {
      // A refused connection never enters the list. Its goodbye comes without a hello, so a front
      // end must expect that as the first frame.
      Drop(*m, "refused: only the door's own user and root may monitor");
    } else if (monitors_.size() >= kMaxMonitors) {
      Drop(*m, "refused: too many monitors on this node");
    } else {
      monitors_.push_back(std::move(m));
    }
  }
}

void MonitorTerminal::ReadFrom(Monitor& m) {
  char buf[256];
  for (;;) {
    const ssize_t n = recv(m.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      m.in.Feed(std::string_view(buf, static_cast<size_t>(n)));
      while (auto frame = m.in.Next()) {
        TakeFrame(m, *frame);
        if (m.fd < 0) return;
      }
      if (m.in.Broken()) return Drop(m, "not the monitor protocol");
      continue;
    }
    const Stalled why = WhyStalled(n);
    if (why == Stalled::kRetry) continue;
    // A monitor that went away (closed, killed) is forgotten, nothing else.
    if (why == Stalled::kGone) Forget(m);
    return;
  }
}

void MonitorTerminal::TakeFrame(Monitor& m, const MonitorFrame& frame) {
  if (!m.greeted) {
    const auto version = DecodeHello(frame);
    if (!version) return Drop(m, "expected a hello");
    if (*version != kMonitorProtocolVersion) {
      return Drop(m, "protocol version " + std::to_string(kMonitorProtocolVersion) + " only");
    }
    m.greeted = true;
    SendTo(m, EncodeHello());
    return;  // the status and the first screen follow at the next Present
  }
  if (frame.type == MonitorMessage::kBye) return Forget(m);
  const auto code = DecodeKey(frame);
  // F5 would hand the sysop's terminal to a shell: never from a monitor.
  if (!code || *code == kKeyF5 || keys_.size() >= kMaxQueuedKeys) return;
  keys_.push_back(KeyTextOf(*code));
}

// True when the frame was taken, though part of it may still wait in out. A frame is never added
// behind waiting bytes, so a slow monitor holds up one batch at most, and a frame partly sent is
// not cut short by a newer one.
bool MonitorTerminal::SendTo(Monitor& m, const std::string& frame) {
  if (m.fd < 0) return false;
  if (!m.out.empty()) {
    m.needsFull = true;  // behind: this frame is dropped, a full screen follows
    return false;
  }
  m.out = frame;
  Flush(m);
  return m.fd >= 0;
}

void MonitorTerminal::Flush(Monitor& m) {
  while (!m.out.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE, which
    // by default would end the door. What the socket does not take stays in out for a later
    // Service.
    const ssize_t n = send(m.fd, m.out.data(), m.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      m.out.erase(0, static_cast<size_t>(n));
      continue;
    }
    const Stalled why = WhyStalled(n);
    if (why == Stalled::kRetry) continue;
    if (why == Stalled::kGone) Forget(m);
    return;
  }
}

void MonitorTerminal::Drop(Monitor& m, const std::string& reason) {
  SendTo(m, EncodeBye(reason));
  Forget(m);
}

// Only marks the entry, since callers may be looping over monitors_; a second call changes
// nothing.
void MonitorTerminal::Forget(Monitor& m) {
  if (m.fd >= 0) close(m.fd);
  m.fd = -1;
}

}  // namespace hw
