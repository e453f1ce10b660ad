#pragma once
// Clearing both screens, whole or to the end of a line.
#include <cstdint>

#include "screen/door.hpp"

namespace hw {

// bg is normalised in place (8..15 -> 0..7, 16..23 and 24..31 likewise, 32+ -> 0).
void ClearScreen(Door& door, int16_t& bg);
// For a colour given as a value. Taking int keeps a call with an int16_t
// variable unambiguous: it goes to the overload above.
void ClearScreen(Door& door, int bgValue = 0);
void ClearToEol(Door& door, int16_t row, int16_t col, int16_t bg);

}  // namespace hw
