/*
 * Turns one code point into plain ASCII by trying three sources in a fixed order: a linear scan of
 * exact exceptions, a string indexed by offset for U+00C0 to U+017F, then the combining range,
 * which gives an empty string. The exceptions must come first, because the string holds one letter
 * for every position in its range, even where two are wanted.
 */
#include "ascii_fallback.hpp"

#include <string_view>

namespace zqtool {
namespace {

// The base letter of each character from U+00C0 to U+017F (Latin-1 letters and
// Latin Extended-A); the few that need two letters are in kSpecial first.
constexpr std::string_view kBaseLetters =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTs"   // U+00C0
    "aaaaaaaceeeeiiiidnooooo/ouuuuyty"   // U+00E0
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"   // U+0100
    "GgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlL"   // U+0120
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSs"   // U+0140
    "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";  // U+0160
// The lookup relies on this length as its bound: a letter missing from a row would shift the later
// ones and let the last index read past the end.
static_assert(kBaseLetters.size() == 0x180 - 0xC0);

struct Special {
  char32_t codePoint;
  const char* ascii;
};

constexpr Special kSpecial[] = {
    {U'Æ', "AE"},     {U'æ', "ae"},     {U'Þ', "Th"},     {U'þ', "th"},     {U'ß', "ss"},
    {U'Ĳ', "IJ"},     {U'ĳ', "ij"},     {U'Œ', "OE"},     {U'œ', "oe"},     {U'ŉ', "'n"},
    {U'ƒ', "f"},      {U'ˆ', "^"},      {U'˜', "~"},      {U'‐', "-"},      {U'‑', "-"},
    {U'‒', "-"},      {U'–', "-"},      {U'—', "-"},      {U'―', "-"},      {U'‘', "'"},
    {U'’', "'"},      {U'‚', ","},      {U'‛', "'"},      {U'“', "\""},     {U'”', "\""},
    {U'„', "\""},     {U'‟', "\""},     {U'•', "*"},      {U'…', "..."},    {U'′', "'"},
    {U'″', "\""},     {U'‹', "<"},      {U'›', ">"},      {U'⁄', "/"},      {U'€', "EUR"},
    {U'™', "(TM)"},   {U'©', "(C)"},    {U'®', "(R)"},    {U'×', "x"},      {U'−', "-"},
    {U'¤', "?"},      {U'¦', "|"},      {U'¨', "\""},     {U'¯', "-"},      {U'´', "'"},
    {U'¸', ","},      {U'¹', "1"},      {U'³', "3"},      {U'¾', "3/4"},    {U'\u00AD', ""},
    {U'\u2002', " "}, {U'\u2003', " "}, {U'\u2009', " "}, {U'\u200A', " "}, {U'\u202F', " "},
    {U'\u200B', ""},  {U'\u200C', ""},  {U'\u200D', ""},  {U'\uFEFF', ""},  {U'→', "->"},
    {U'←', "<-"},     {U'≠', "!="},     {U'½', "1/2"},    {U'Ș', "S"},      {U'ș', "s"},
    {U'Ț', "T"},      {U'ț', "t"},
};

}  // namespace

std::optional<std::string> AsciiFallback(char32_t codePoint) {
  // Æ (U+00C6) shows why this goes first: the string has 'A' at offset 6, so only the entry here
  // yields "AE".
  for (const Special& s : kSpecial) {
    if (s.codePoint == codePoint) return std::string(s.ascii);
  }
  // U+00E9 gives offset 0xE9 - 0xC0 = 41, the tenth letter of the second row, 'e'.
  if (codePoint >= 0xC0 && codePoint < 0x180) return std::string(1, kBaseLetters[codePoint - 0xC0]);
  if (codePoint >= 0x300 && codePoint < 0x370) return std::string();  // combining accents
  return std::nullopt;
}

}  // namespace zqtool
