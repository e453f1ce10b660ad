#pragma once
// The sysop's keys while the door waits for input, the F5 shell, the F10 chat
// and the repaint of the caller's screen from a copy.
#include <cstdint>

#include "screen/door.hpp"
#include "screen/local_video.hpp"

namespace hw {

void DispatchSysopKey(Door& door, uint16_t keyCode);
void RepaintScreen(Door& door, const ScreenCopy& copy);

}  // namespace hw
