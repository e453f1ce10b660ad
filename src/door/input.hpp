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
// "[" or "O", parameters, final byte) are consumed and dropped here; after an
// ESC with nothing behind it the rest may take HATCHWORK_ESC_WAIT_MS (100 ms)
// to come, and an ESC still alone then comes back as 27. The ENTER of a hot-key
// answer (HATCHWORK_ENTER_AFTER_KEY_MS, 500 ms, behind its key, or already
// waiting when the next input began) is dropped here too.
int16_t ReadCallerByte(Door& door);

// What one idle wait saw on the descriptors it watched.
struct WaitOutcome {
  bool lineHungUp = false;  // the caller's line reported a hang-up or an error
  bool keysGone = false;    // the sysop keyboard's descriptor is no longer usable
};

// The idle wait of every polling loop: presents the local screen, then blocks
// until the caller's line (when open and not local) or the sysop keyboard has
// input, or timeoutMs pass (by default until the door's next own check is
// due); then runs the step boundary. Returns at once while sysop keys kept
// back from held output wait.
WaitOutcome WaitForActivity(Door& door, int timeoutMs = -1);

}  // namespace hw
