#pragma once
// Something besides the caller's line and the sysop keyboard that the door's
// one wait watches: the monitors' sockets, the other nodes' connections. The
// wait asks each source for its descriptors before it sleeps and lets the
// source serve them when one of them woke it, so every wait of the door (the
// input routine, the fixed waits, held output) serves them alike.
#include <poll.h>

#include <cstddef>
#include <span>

namespace hw {

class WaitSource {
 public:
  // No source watches more descriptors at once.
  static constexpr size_t kMaxPollFds = 17;

  virtual ~WaitSource() = default;
  // The descriptors to watch now, written into out; returns how many.
  virtual size_t PollFds(std::span<pollfd> out) const {
    (void)out;
    return 0;
  }
  // Runs after a wait in which one of those descriptors reported something.
  // True when sysop keys are waiting to be read (a monitor's keys).
  virtual bool Serve() { return false; }
};

}  // namespace hw
