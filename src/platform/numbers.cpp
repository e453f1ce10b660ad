/*
 * Turns text into bounded integers and shapes text for fixed fields. The text-to-number calls
 * share one parser, which yields a sign and a capped magnitude; they differ only in what they do
 * with a value outside the target type: throw, return nothing or clamp. The number-to-text forms
 * build on each other, adding a blank at a time. Trimming, padding and case changes work on single
 * bytes and ignore the locale.
 */
#include "platform/numbers.hpp"

#include <cstdio>
#include <limits>

#include "platform/errors.hpp"

namespace hw {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Any magnitude above this overflows every field we convert to; holding the
// magnitude there keeps a text of thousands of digits from wrapping.
constexpr uint64_t kSaturated = uint64_t{1} << 40;

// The leading number of text, rounded to the nearest integer with halves to
// even, as a magnitude (saturated) and a sign. The fraction is inspected as
// digits, so no binary rounding creeps in.
struct Leading {
  bool negative = false;
  uint64_t magnitude = 0;
};

Leading ParseLeading(std::string_view text) {
  Leading r;
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    r.negative = text[i] == '-';
    ++i;
  }
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // The cap is tested before the step, so the magnitude may end above it but stays below 2^44,
    // far from wrapping. Further digits are still consumed, so that the scan reaches a decimal
    // point after them.
    if (r.magnitude < kSaturated) r.magnitude = r.magnitude * 10 + (text[i] - '0');
  }
  if (i >= text.size() || text[i] != '.') return r;
  ++i;
  // A point without a digit after it adds nothing: "7." gives 7.
  if (i >= text.size() || !IsDigit(text[i])) return r;
  const char first = text[i++];
  bool restNonZero = false;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    if (text[i] != '0') restNonZero = true;
  }
  // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 2.501 gives 3
  // because a later digit is not zero.
  const bool roundUp = first > '5' || (first == '5' && (restNonZero || (r.magnitude % 2) == 1));
  if (roundUp && r.magnitude < kSaturated) ++r.magnitude;
  return r;
}

int64_t LeadingValue(std::string_view text) {
  const Leading r = ParseLeading(text);
  // The sign is applied after rounding, so -2.5 gives -2 just as 2.5 gives 2.
  return r.negative ? -static_cast<int64_t>(r.magnitude) : static_cast<int64_t>(r.magnitude);
}

template <typename Int>
std::optional<Int> LeadingIfFits(std::string_view text) {
  const int64_t value = LeadingValue(text);
  // The rounded value is what counts: for int16_t, 32767.4 fits, while 32767.5 becomes 32768 and
  // does not.
  if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max()) {
    return std::nullopt;
  }
  return static_cast<Int>(value);
}

template <typename Int>
Int ConvertLeading(std::string_view text) {
  const std::optional<Int> value = LeadingIfFits<Int>(text);
  if (!value) {
    // Quotes only the start of the text, so that thousands of digits do not end up in the message.
    constexpr size_t kShown = 24;
    throw RuntimeError(kErrOverflow, 0,
                       std::string(Trim(text.substr(0, kShown))) + " does not fit " +
                           std::to_string(sizeof(Int) * 8) + " bits");
  }
  return *value;
}

template <typename Int>
Int ClampLeading(std::string_view text) {
  const int64_t value = LeadingValue(text);
  if (value < std::numeric_limits<Int>::min()) return std::numeric_limits<Int>::min();
  if (value > std::numeric_limits<Int>::max()) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

// Narrower than IsBlank: the trims leave tabs and newlines in place, although the number parser
// skips them.
bool IsSpace(char c) { return c == ' '; }

}  // namespace

int16_t TextToInt16(std::string_view text) { return ConvertLeading<int16_t>(text); }
int32_t TextToInt32(std::string_view text) { return ConvertLeading<int32_t>(text); }
std::optional<int16_t> TextToInt16IfFits(std::string_view text) {
  return LeadingIfFits<int16_t>(text);
}
std::optional<int32_t> TextToInt32IfFits(std::string_view text) {
  return LeadingIfFits<int32_t>(text);
}
int16_t TextToInt16Clamped(std::string_view text) { return ClampLeading<int16_t>(text); }
int32_t TextToInt32Clamped(std::string_view text) { return ClampLeading<int32_t>(text); }

std::string PlainNumber(int64_t value) { return std::to_string(value); }

std::string LeadingBlankNumber(int64_t value) {
  std::string text = PlainNumber(value);
  // Zero counts as non-negative and gets the blank too.
  if (value >= 0) text.insert(text.begin(), ' ');
  return text;
}

std::string NumberText(int64_t value) { return LeadingBlankNumber(value) + " "; }

std::string TrimLeft(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && IsSpace(text[n - 1])) --n;
  return std::string(text.substr(0, n));
}

std::string Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string PadField(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  // The cut came first, so this can only lengthen: with width 5, "abc" gains two blanks and
  // "abcdefg" is already "abcde".
  out.resize(width, ' ');
  return out;
}

std::string PadLeft(std::string_view text, size_t width) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string TwoDigits(int value) {
  char buf[16];
  // Two is a minimum width: 3 gives "03" and 1995 stays "1995".
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}

}  // namespace hw
