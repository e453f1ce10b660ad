#pragma once
// The sysop's keys while the door waits for input, the F5 shell, the F10 chat
// and the repaint of the caller's screen from a copy.
#include <cstdint>
#include <string>

#include "screen/door.hpp"
#include "screen/local_video.hpp"

namespace hw {

void DispatchSysopKey(Door& door, uint16_t keyCode);
void RepaintScreen(Door& door, const ScreenCopy& copy);

// What the caller had when the sysop took over (F5, F10): the screen, the
// cursor and the half-typed input, so the interrupted prompt goes on as if
// nothing had happened.
struct HeldScreen {
  ScreenCopy copy{};
  int16_t row = 1, col = 1;
  std::string typed;
};
HeldScreen HoldCallerScreen(Door& door);
// Repaints the held screen on both sides and puts cursor and input back.
void GiveCallerScreenBack(Door& door, const HeldScreen& held);

// F5: the sysop's shell on the sysop's terminal; the caller waits and gets the
// screen back afterwards.
void SysopShell(Door& door);
// F10: a chat between sysop and caller; its minutes are given back to the caller.
void SysopChat(Door& door);
// Runs $SHELL (or /bin/sh) on the controlling terminal and waits for it to end.
// The caller's line is never handed to it.
void RunInteractiveShell();

}  // namespace hw
