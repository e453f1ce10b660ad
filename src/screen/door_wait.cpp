#include "screen/door_wait.hpp"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace hw {
namespace {

constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

bool WatchesLine(const Door& door) {
  return !door.session.localMode && door.serial.IsOpen() && door.serial.PollFd() >= 0;
}

}  // namespace

WaitSeen DoorWait(Door& door, const WaitFor& what) {
  WaitSeen seen;
  const int wakeFd = SignalWakeFd();
  // Once the BBS or the sysop's signal ends the call, no wait waits.
  seen.signalled = CallEndSignalled();
  const int timeoutMs = seen.signalled ? 0 : what.timeoutMs;
  if (timeoutMs != 0) door.local.Present();

  std::vector<pollfd> fds;
  fds.reserve(4 + door.waits.extra.size());
  int lineAt = -1, writableAt = -1, keysAt = -1, wakeAt = -1;
  if (wakeFd >= 0) {
    wakeAt = static_cast<int>(fds.size());
    fds.push_back({.fd = wakeFd, .events = POLLIN, .revents = 0});
  }
  if ((what.callerInput || what.lineHangUp) && WatchesLine(door)) {
    lineAt = static_cast<int>(fds.size());
    // POLLRDHUP: a socket whose caller closed, while its last bytes are unread.
    const short events = static_cast<short>(POLLRDHUP | (what.callerInput ? POLLIN : 0));
    fds.push_back({.fd = door.serial.PollFd(), .events = events, .revents = 0});
  }
  if (what.writableFd >= 0) {
    writableAt = static_cast<int>(fds.size());
    fds.push_back({.fd = what.writableFd, .events = POLLOUT, .revents = 0});
  }
  const int keyFd = door.local.Terminal().KeyFd();
  if (what.sysopKeys && keyFd >= 0 && !door.waits.keyboardGone) {
    keysAt = static_cast<int>(fds.size());
    fds.push_back({.fd = keyFd, .events = POLLIN, .revents = 0});
  }
  // The terminal's own extra descriptors (monitor sockets), served here so a
  // fixed wait goes on while monitors come and go.
  const size_t terminalAt = fds.size();
  fds.resize(terminalAt + LocalTerminal::kMaxExtraPollFds);
  fds.resize(terminalAt + door.local.Terminal().ExtraPollFds(
                              std::span<pollfd>(fds.data() + terminalAt, fds.size() - terminalAt)));
  const size_t terminalEnd = fds.size();
  // A copy: a callback may add or remove descriptors.
  const std::vector<WaitDescriptor> extra = door.waits.extra;
  for (const WaitDescriptor& d : extra)
    fds.push_back({.fd = d.fd, .events = d.events, .revents = 0});

  if (door.clock.Wait(fds, timeoutMs) <= 0) {
    seen.signalled = CallEndSignalled();  // one that came as poll began
    return seen;
  }
  if (wakeAt >= 0 && fds[wakeAt].revents != 0) TakeSignalWake();
  seen.signalled = CallEndSignalled();

  for (size_t i = terminalAt; i < terminalEnd; ++i) {
    if (fds[i].revents == 0) continue;
    if (door.local.Terminal().ServeExtra() && what.sysopKeys) seen.sysopKey = true;
    break;
  }

  if (lineAt >= 0) {
    const short r = fds[lineAt].revents;
    seen.callerInput = (r & POLLIN) != 0;
    seen.lineHungUp = (r & (kGone | POLLRDHUP)) != 0;
  }
  if (writableAt >= 0) {
    const short r = fds[writableAt].revents;
    seen.writable = (r & POLLOUT) != 0;
    seen.lineHungUp |= (r & kGone) != 0;
  }
  if (keysAt >= 0 && fds[keysAt].revents != 0) {
    seen.sysopKey = true;
    if (fds[keysAt].revents & kGone) door.waits.keyboardGone = true;
  }
  const size_t firstExtra = fds.size() - extra.size();
  for (size_t i = 0; i < extra.size(); ++i) {
    const short r = fds[firstExtra + i].revents;
    if (r != 0 && extra[i].ready) extra[i].ready(door, r);
  }
  return seen;
}

std::optional<std::string> NextSysopKey(Door& door) {
  std::deque<std::string>& kept = door.waits.heldKeys;
  if (!kept.empty()) {
    std::string key = std::move(kept.front());
    kept.pop_front();
    return key;
  }
  return door.local.Terminal().ReadKey();
}

int MsSetting(const char* name, int fallbackMs, int limitMs) {
  const char* value = std::getenv(name);
  if (value == nullptr) return fallbackMs;
  const std::string_view text(value);
  int ms = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (ec != std::errc() || end != text.data() + text.size() || ms < 0 || ms > limitMs) {
    return fallbackMs;
  }
  return ms;
}

}  // namespace hw
