#include "screen/door_wait.hpp"

#include <algorithm>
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
  const size_t sourcesAt = fds.size();
  // The terminal's own sources (monitor sockets) and the door's other ones,
  // served here so a fixed wait goes on while monitors and nodes come and go.
  // A copy: serving one may add or remove sources.
  std::vector<WaitSource*> sources = door.waits.sources;
  sources.insert(sources.begin(), &door.local.Terminal());
  std::vector<size_t> sourceEnds;
  for (WaitSource* source : sources) {
    const size_t at = fds.size();
    fds.resize(at + WaitSource::kMaxPollFds);
    fds.resize(at + source->PollFds(std::span<pollfd>(fds.data() + at, WaitSource::kMaxPollFds)));
    sourceEnds.push_back(fds.size());
  }

  if (door.clock.Wait(fds, timeoutMs) <= 0) {
    seen.signalled = CallEndSignalled();  // one that came as poll began
    return seen;
  }
  if (wakeAt >= 0 && fds[wakeAt].revents != 0) TakeSignalWake();
  seen.signalled = CallEndSignalled();

  for (size_t k = 0, at = sourcesAt; k < sources.size(); at = sourceEnds[k++]) {
    const bool woke = std::any_of(fds.begin() + static_cast<long>(at),
                                  fds.begin() + static_cast<long>(sourceEnds[k]),
                                  [](const pollfd& p) { return p.revents != 0; });
    if (woke && sources[k]->Serve() && what.sysopKeys) seen.sysopKey = true;
  }

  if (lineAt >= 0) {
    const short r = fds[lineAt].revents;
    door.serial.LineReported(r);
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

}  // namespace hw
