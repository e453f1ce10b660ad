#pragma once
// Little-endian fields at named offsets of a byte record (never a cast struct).
#include <cstdint>
#include <string>
#include <string_view>

namespace hw {

uint16_t GetU16(std::string_view rec, size_t off);
int16_t GetI16(std::string_view rec, size_t off);
int32_t GetI32(std::string_view rec, size_t off);
uint8_t GetU8(std::string_view rec, size_t off);
void PutU16(std::string& rec, size_t off, uint16_t v);
void PutI16(std::string& rec, size_t off, int16_t v);
void PutI32(std::string& rec, size_t off, int32_t v);
void PutU8(std::string& rec, size_t off, uint8_t v);
// Text field: width bytes from off.
std::string GetText(std::string_view rec, size_t off, size_t width);
// Stores text padded with blanks or cut to width.
void PutText(std::string& rec, size_t off, size_t width, std::string_view text);
// A text field padded with blanks or NUL bytes (binary drop files use either):
// NULs read as blanks, then trimmed, so that no NUL reaches a name.
std::string GetPaddedText(std::string_view rec, size_t off, size_t width);
// PutText, except that a field already holding that text (as GetPaddedText reads
// it) keeps its bytes: its padding stays the BBS's, and no NUL is ever written.
void PutTextUnlessSame(std::string& rec, size_t off, size_t width, std::string_view text);

}  // namespace hw
