#pragma once
// The settings every open line had when it was opened, kept where a signal
// handler or an exit handler can put them back (RestoreAllLines in serial.hpp).
#include <termios.h>

namespace hw {

// Records fd's original file status flags and, when tio is given, its terminal
// settings. Returns the slot to release, or -1 when every slot is taken (the line
// is then restored only by its own Close).
int RegisterLine(int fd, const termios* tio, int fileFlags);
void UnregisterLine(int slot);

}  // namespace hw
