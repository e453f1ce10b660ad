#pragma once
// What the door's waits keep from one wait to the next, and the descriptors
// that share the door's one poll with the caller's line and the sysop keyboard.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/wait_source.hpp"

namespace hw {

struct WaitState {
  // Sources watched in every wait beside the sysop terminal's own (which
  // brings the monitors); not owned: a source takes itself out before it goes.
  std::vector<WaitSource*> sources;
  // Sysop keys read while the caller held the output, kept for the input
  // routine (typing, ESC, the shell and the chat need the caller's screen).
  std::deque<std::string> heldKeys;
  // The keyboard's descriptor reported an error or a hang-up: no longer polled.
  bool keyboardGone = false;
  // Inside the held-output wait (a Send made from there does not nest another).
  bool inHeldOutputWait = false;
  // The call is on its way out: output the caller holds is dropped, not waited
  // for, once a time limit or the sysop's F8 says so.
  bool callEnding = false;
  // Second of the day whose 30-second slot already refreshed the status line.
  int32_t statusSlotSecond = -1;
  // How long a lone ESC waits for the rest of a sequence, and how long after a
  // hot key an ENTER still belongs to it (ms); -1: read from the environment.
  int escWaitMs = -1;
  int enterAfterKeyMs = -1;
  // A hot-key answer just returned: the next key from the side that typed it
  // (the caller, or the sysop at the local keyboard), when it is ENTER and comes
  // soon enough (or was already waiting), belongs to that answer.
  bool enterMayFollow = false;
  bool enterFromSysop = false;
  bool enterAlreadyWaiting = false;
  int64_t hotKeySteadyMs = 0;
};

}  // namespace hw
