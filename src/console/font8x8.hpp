#pragma once
// Our own 8 x 8 shapes for character codes 0 to 127 of the PC character set:
// eight bytes per character, one per pixel row from the top, leftmost pixel in
// the highest bit.
#include <array>
#include <cstdint>

namespace hw {

const std::array<uint8_t, 8>& GlyphRows(uint8_t code);  // codes above 127 give a blank glyph

}  // namespace hw
