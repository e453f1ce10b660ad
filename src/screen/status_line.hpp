#pragma once
// The sysop's rows 24 and 25: the status line and the key help. Also keeps the
// session's time fields (minutes used, in the door, remaining) current.
#include "screen/door.hpp"

namespace hw {

// The caller's text stays in rows 1 to 23; the two rows below it are the sysop's.
inline constexpr int kLastTextRow = 23;

// Notes the door's start: doorStartMinute and the steady reading it began at.
void StartDoorClock(Door& door);
// Recomputes currentMinute, minutesInDoor, minutesUsed, minutesRemaining; the
// minutes in the door are counted on the steady clock from the door's start.
// Once the call's times are settled they stay as they are.
void UpdateTimeFields(Door& door);
// The last update of the call, on its way out: the drop file written back and
// the call log then give the same minutes, whatever runs in between.
void SettleTimeFields(Door& door);
// Updates the time fields, then draws the status line when screenDisplay is on.
void ShowStatusLine(Door& door);
// Switches the bottom rows between the key help and the status line.
void ShowSysopKeys(Door& door);

}  // namespace hw
