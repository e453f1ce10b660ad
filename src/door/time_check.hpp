#pragma once
// Time limits, the keyboard timeout and the line refresh after silence.
#include <cstdint>

#include "screen/door.hpp"

namespace hw {

void CheckTime(Door& door, int32_t& lastKeySeconds);

// The reading lastKeySeconds holds: the second of the steady clock, so that the
// silence since it counts real seconds whatever the time of day does.
int32_t KeySecondNow(Door& door);

// CheckTime without the line refresh: the keyboard timeout and the time limit
// only (for waits that must not close the line, such as held output).
void CheckTimeLimits(Door& door, int32_t& lastKeySeconds);
// True when CheckTimeLimits would end the call now.
bool TimeLimitReached(Door& door);

// The status line's 30-second refresh: once in each second of the day that is
// a multiple of 30 in which the door looks.
void RefreshStatusInSlot(Door& door);

// Milliseconds from now until the next of the door's own checks falls due: the
// status line's next slot, the keyboard timeout, a time limit already reached
// (0), and with lineCheck the line refresh windows of a session with a line.
int MsUntilTimeCheckDue(Door& door, bool lineCheck);

}  // namespace hw
