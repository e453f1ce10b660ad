#pragma once
// Code page 437 shown on a Unicode terminal.
#include <cstdint>
#include <optional>
#include <string>

namespace hw {

// The Unicode code point of a CP437 byte as the PC screen shows it (control
// codes as their glyphs: 1 is a smiling face, 24 an up arrow, ...).
char32_t Cp437ToUnicode(uint8_t byte);

// A printable ASCII stand-in for a CP437 byte, for terminals without Unicode:
// box lines as - | +, blocks and shades as # and :, accented letters as the
// plain letter.
char Cp437ToAscii(uint8_t byte);

// The CP437 byte that shows a code point (the inverse of Cp437ToUnicode for
// 128-255), or nullopt when the code page has no such character.
std::optional<uint8_t> UnicodeToCp437(char32_t codePoint);

// Appends the UTF-8 bytes of a code point: how a Unicode terminal, or a file
// printed on one, is given what the code page shows.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace hw
