#pragma once
// The door's one wait: a single poll() on the caller's line, the sysop
// keyboard and the descriptors of every wait source (the terminal's, then those
// of door.waits), for at most as long as the
// caller allows. Every wait of the door (the input routine, the fixed waits,
// output held by the caller, the rest of an escape sequence) comes here, so a
// hang-up or a sysop key is seen wherever the door waits and nothing wakes the
// door before something is due. A signal that ends the call wakes it too.
#include <optional>
#include <string>

#include "screen/door.hpp"

namespace hw {

struct WaitFor {
  bool callerInput = false;  // wake on the caller's bytes (POLLIN on the line)
  bool lineHangUp = false;   // wake when the line hangs up (also with callerInput)
  int writableFd = -1;       // wake when this descriptor takes output again
  bool sysopKeys = false;    // wake on a sysop key
  int timeoutMs = 0;         // at most this long; 0 only looks
};

struct WaitSeen {
  bool callerInput = false;
  bool lineHungUp = false;  // the line (or the writable descriptor) hung up or failed
  bool writable = false;
  bool sysopKey = false;  // a key is there, or the keyboard just went away
  // A signal that ends the call (SIGTERM, SIGHUP, SIGINT, SIGQUIT) has come:
  // the wait ends at once, and every later one only looks.
  bool signalled = false;
};

// Presents the local screen, then waits. Sources whose descriptors woke the
// wait are served before this returns.
WaitSeen DoorWait(Door& door, const WaitFor& what);

// The next sysop key: one kept back while output was held, else the keyboard's.
std::optional<std::string> NextSysopKey(Door& door);

}  // namespace hw
