#pragma once
// Time limits, the keyboard timeout and the line refresh after silence.
#include <cstdint>

#include "screen/door.hpp"

namespace hw {

// Seconds from `from` to `to`, both seconds of the day, counted across midnight
// (a day is added where the difference is negative).
int32_t SecondsBetween(int32_t from, int32_t to);
void CheckTime(Door& door, int32_t& lastKeySeconds);

}  // namespace hw
