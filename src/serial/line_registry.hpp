#pragma once
// The settings every open line had when it was opened, kept where a signal
// handler or an exit handler can put them back (RestoreAllLines in signals.hpp):
// the caller's lines, and the terminals the door found at start.
#include <termios.h>

namespace hw {

// Records fd's original file status flags and, when tio is given, its terminal
// settings; resetBytes (a string that outlives the slot) is written to it after
// they are restored. Returns the slot to release, or -1 when every slot is taken
// (the line is then restored only by its own Close).
int RegisterLine(int fd, const termios* tio, int fileFlags, const char* resetBytes = nullptr);
void UnregisterLine(int slot);

}  // namespace hw
