#pragma once
// The caller input routine: the only place the door reads what is typed, and the
// loop in which it waits.
#include <cstdint>
#include <string>

#include "screen/door.hpp"

namespace hw {

struct InputOptions {
  int16_t maxLength = 0;       // 0 or less: no limit
  int32_t timeoutSeconds = 0;  // 0: never; negative as its absolute value
  int16_t echoFg = 0;
  int16_t echoBg = 0;
  int16_t returnAtMax = 0;  // 1: return as soon as maxLength characters are held
  std::string prompt;       // colour codes interpreted
  int16_t promptFg = 0;
  int16_t promptBg = 0;
  int16_t promptRow = 0;  // 0: cursorRow
  int16_t promptCol = 0;  // 0: cursorColumn
  int16_t echo = 0;       // 1: echo typed characters
};

// Leaves the result in door.session.inputText: the typed text, "-1" after the
// timeout, or ESC when the sysop ends a chat.
void GetInput(Door& door, const InputOptions& opt);

// The next byte the caller typed, 0 when none. Terminal escape sequences (ESC,
// "[" or "O", parameters, final byte) are consumed and dropped here; a lone ESC
// (nothing follows it yet) comes back as 27.
int16_t ReadCallerByte(Door& door);

// What one idle wait saw on the descriptors it watched.
struct WaitOutcome {
  bool lineHungUp = false;  // the caller's line reported a hang-up or an error
  bool keysGone = false;    // the sysop keyboard's descriptor is no longer usable
};

// The idle wait of every polling loop: presents the local screen, then blocks
// until the caller's line (when open and not local) or the sysop keyboard (when
// watchKeys) has input, or the next whole second begins; then runs the step
// boundary.
WaitOutcome WaitForActivity(Door& door, bool watchKeys = true);

}  // namespace hw
