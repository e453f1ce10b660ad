#pragma once
// What the door does while the caller holds its output (XOFF, a client that
// stops reading a socket): it keeps watching the line, the time limits, the
// status line and the sysop's keys instead of freezing inside Send.
#include "screen/door.hpp"

namespace hw {

// Installs WaitWhileOutputHeld as the line's held-output wait.
void WatchHeldOutput(Door& door);

// One turn of the door's wait while the caller holds output on outFd. Returns
// false when the held output is to be dropped (the call is ending and a time
// limit or F8 came); ends the call itself on F8, the keyboard timeout or the
// time limit otherwise, with the held output dropped first.
bool WaitWhileOutputHeld(Door& door, int outFd);

}  // namespace hw
