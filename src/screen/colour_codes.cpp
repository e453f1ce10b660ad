#include "screen/colour_codes.hpp"

#include <algorithm>
#include <string_view>

#include "screen/text_output.hpp"

namespace hw {

namespace {

constexpr std::string_view kDelimiters = "@^|{}~`";
constexpr const char* kReset = "\x1b[0m";

// Bright colour of each delimiter; the dim prefix takes 8 off.
int16_t DelimiterColour(char delimiter) {
  switch (delimiter) {
    case '@':
      return 11;
    case '^':
      return 12;
    case '|':
      return 13;
    case '{':
      return 14;
    case '}':
      return 15;
    case '~':
      return 9;
    default:
      return 10;  // '`'
  }
}

bool IsDelimiter(char c) { return kDelimiters.find(c) != std::string_view::npos; }

// "%*X" or "*%X" with X a delimiter.
bool IsThreeCharPrefix(std::string_view s, size_t at) {
  if (at + 3 > s.size()) return false;
  std::string_view two = s.substr(at, 2);
  return (two == "%*" || two == "*%") && IsDelimiter(s[at + 2]);
}

// "*X" or "%X" with X a delimiter.
bool IsTwoCharPrefix(std::string_view s, size_t at) {
  if (at + 2 > s.size()) return false;
  return (s[at] == '*' || s[at] == '%') && IsDelimiter(s[at + 1]);
}

void EraseFirst(std::string& s, char c) {
  size_t at = s.find(c);
  if (at != std::string::npos) s.erase(at, 1);
}

struct Prefix {
  size_t length = 0;
  bool dim = false;
  bool blink = false;
};

Prefix PrefixBefore(const std::string& s, size_t p) {
  if (p >= 2) {
    std::string_view two(s.data() + p - 2, 2);
    if (two == "%*" || two == "*%") return {2, true, true};
  }
  if (p >= 1 && s[p - 1] == '*') return {1, true, false};
  if (p >= 1 && s[p - 1] == '%') return {1, false, true};
  return {};
}

}  // namespace

// Each position from the first prefix character on is looked at once, in the
// text as it shrinks; a combination that slides back onto a position already
// passed is left in place.
std::string RemoveColourPrefixes(const std::string& text) {
  size_t star = text.find('*');
  size_t pct = text.find('%');
  if (star == std::string::npos && pct == std::string::npos) return text;
  std::string s = text;
  size_t end = text.size();
  for (size_t i = std::min(star, pct); i < end; ++i) {
    if (IsThreeCharPrefix(s, i)) s.erase(i, 3);
    if (IsTwoCharPrefix(s, i)) s.erase(i, 2);
  }
  return s;
}

MarkupForms ApplyColourCodes(const Door& door, const std::string& text, int16_t fg, int16_t bg,
                             bool blink, bool suppress) {
  MarkupForms forms;
  forms.coloured = BlinkingPair(door, fg, bg, blink) + text;
  forms.plain = RemoveColourPrefixes(text);
  if (suppress) return forms;

  std::string& s = forms.coloured;
  size_t p = 0;
  while ((p = s.find_first_of(kDelimiters.data(), p, kDelimiters.size())) != std::string::npos) {
    char delimiter = s[p];
    size_t q = s.find(delimiter, p + 1);
    if (q == std::string::npos) {
      ++p;
      continue;
    }
    Prefix prefix = PrefixBefore(s, p);
    int16_t colour = DelimiterColour(delimiter);
    if (prefix.dim) colour -= 8;

    std::string before = s.substr(0, p - prefix.length);
    std::string stretch = BlinkingPair(door, colour, bg, prefix.blink) + s.substr(p + 1, q - p - 1);
    std::string after = BlinkingPair(door, fg, bg, blink) + s.substr(q + 1);
    before += kReset;
    before += stretch;
    before += kReset;
    before += after;
    s = std::move(before);

    EraseFirst(forms.plain, delimiter);
    EraseFirst(forms.plain, delimiter);
    // Delimiters inside the stretch are found by the scan going on from here.
    ++p;
  }
  return forms;
}

}  // namespace hw
