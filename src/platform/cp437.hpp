#pragma once
// Code page 437 shown on a Unicode terminal.
#include <cstdint>

namespace hw {

// The Unicode code point of a CP437 byte as the PC screen shows it (control
// codes as their glyphs: 1 is a smiling face, 24 an up arrow, ...).
char32_t Cp437ToUnicode(uint8_t byte);

}  // namespace hw
