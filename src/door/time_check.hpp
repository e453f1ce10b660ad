#pragma once
// Time limits, the keyboard timeout and the line refresh after silence.
#include <cstdint>

#include "screen/door.hpp"

namespace hw {

void CheckTime(Door& door, int32_t& lastKeySeconds);

}  // namespace hw
