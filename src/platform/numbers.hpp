#pragma once
// The one place for number conversions and text shaping of fixed fields.
//
// Text to number: the leading decimal number of the text (leading blanks skipped,
// optional sign, digits, optional fraction); none gives 0; rounded to the nearest
// integer with halves to even; a value that does not fit its field throws
// RuntimeError(kErrOverflow).
// Number to text: digits with "-" for negatives. NumberText adds the printed form's
// blank before a non-negative value and a blank after; PlainNumber has no blanks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hw {

int16_t TextToInt16(std::string_view text);
int32_t TextToInt32(std::string_view text);
// The same value, or nullopt where those throw Overflow.
std::optional<int16_t> TextToInt16IfFits(std::string_view text);
std::optional<int32_t> TextToInt32IfFits(std::string_view text);
// The same value held to the type's range instead of Overflow ("4294967295" as
// an int32 is 2147483647).
int16_t TextToInt16Clamped(std::string_view text);
int32_t TextToInt32Clamped(std::string_view text);

// "5" -> " 5 ", "-5" -> "-5 ": the printed form of a number.
std::string NumberText(int64_t value);
// "5", "-5": the form written into files.
std::string PlainNumber(int64_t value);
// " 5", "-5": a number with its leading blank kept and no trailing blank.
std::string LeadingBlankNumber(int64_t value);

// Texts are CP437 bytes; case changes and trims touch ASCII only.
std::string Trim(std::string_view text);  // blanks (space) both ends
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string Upper(std::string_view text);
std::string Lower(std::string_view text);
// Left-aligned in a field of width: padded with blanks, cut to width.
std::string PadField(std::string_view text, size_t width);
// Right-aligned in a field of width, blanks on the left; longer text is kept whole.
std::string PadLeft(std::string_view text, size_t width);

// Two-digit and four-digit date/time pieces: "03", "1995".
std::string TwoDigits(int value);

}  // namespace hw
