#pragma once
// Every orderly way out: goodbye lines, the drop file written back, the line
// closed. Neither returns: both end by throwing DoorExit.
#include <string>

#include "screen/door.hpp"

namespace hw {

[[noreturn]] void CloseDoor(Door& door, const std::string& exitMode);
[[noreturn]] void CarrierLost(Door& door);
// The step-boundary check: when the notification is armed and the line has lost
// its carrier, CarrierLost. Installed as door.stepBoundary by start-up.
void CheckCarrierStep(Door& door);

}  // namespace hw
