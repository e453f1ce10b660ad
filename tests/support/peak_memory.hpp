// The peak resident memory of a running door, for the tests that hold it
// bounded whatever the caller sends or the screen files hold.
#pragma once

#include <sys/types.h>

namespace hwtest {

// Peak resident set of a running process (VmHWM), in KiB; -1 when unknown.
long PeakRssKib(pid_t pid);

// The most a door may reach in those tests: 4 MiB. Under AddressSanitizer the
// runtime's shadow memory and its quarantine of freed blocks (256 MiB by
// default, filled fast by a door that reads a flood in small pieces) come on
// top of what the door holds, so there only runaway growth is caught.
constexpr long PeakRssLimitKib() {
#if defined(__SANITIZE_ADDRESS__)
  return 1024 * 1024;
#else
  return 4 * 1024;
#endif
}

}  // namespace hwtest
