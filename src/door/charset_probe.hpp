#pragma once
// Which character set the caller's terminal speaks, CP437 or UTF-8.
#include "screen/door.hpp"

namespace hw {

// Sets the line's character set from HATCHWORK_CHARSET (cp437, utf8, or auto,
// the default). With auto, an ANSI caller's terminal is asked: one UTF-8
// character is sent between two cursor-position requests; a UTF-8 terminal
// shows it in one column, a CP437 one in two. The cells the probe wrote are
// blanked again and the cursor put back. Callers that do not answer, and
// non-ANSI callers, get CP437.
void DetectCharset(Door& door);

}  // namespace hw
