#include "console/cp437.hpp"

#include <array>

namespace hw {

namespace {

// Glyphs the PC shows for the control codes 0-31.
constexpr std::array<char32_t, 32> kLow = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

// Indexed by byte minus 128, so byte 196 is entry 68, the horizontal line. The last entry is a
// no-break space, which lets U+00A0 map back to 255 while a plain space stays 32.
constexpr std::array<char32_t, 128> kHigh = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',      U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä',
    U'Å', U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û',      U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥',
    U'₧', U'ƒ', U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ',      U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼',
    U'¡', U'«', U'»', U'░', U'▒', U'▓', U'│', U'┤',      U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗',
    U'╝', U'╜', U'╛', U'┐', U'└', U'┴', U'┬', U'├',      U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩',
    U'╦', U'╠', U'═', U'╬', U'╧', U'╨', U'╤', U'╥',      U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘',
    U'┌', U'█', U'▄', U'▌', U'▐', U'▀', U'α', U'ß',      U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ',
    U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩', U'≡',      U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// ASCII look-alikes: first the control glyphs, then 128-255.
constexpr char kLowAscii[] = " @@vo%%*#o#mfdd*><|!PS-|^v><L-^v";
constexpr char kHighAscii[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--22!<>"
    ":%#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++##||#"
    "aBGpSsmtFTOd8pen"
    "=+><||/~o..vn2# ";

static_assert(sizeof(kLowAscii) == 33 && sizeof(kHighAscii) == 129);

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 32) return kLow[byte];
  if (byte == 127) return U'⌂';
  if (byte < 128) return byte;
  return kHigh[byte - 128];
}

char Cp437ToAscii(uint8_t byte) {
  if (byte < 32) return kLowAscii[byte];
  if (byte == 127) return '^';
  if (byte < 128) return static_cast<char>(byte);
  return kHighAscii[byte - 128];
}

std::optional<uint8_t> UnicodeToCp437(char32_t codePoint) {
  if (codePoint >= 32 && codePoint < 127) return static_cast<uint8_t>(codePoint);
  // Only the upper half is searched, so glyphs of the control codes, such as the smiling face,
  // give nullopt instead of turning into control bytes.
  for (int i = 0; i < 128; ++i) {
    if (kHigh[i] == codePoint) return static_cast<uint8_t>(128 + i);
  }
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+2500 splits into 2, 0x14 and 0, giving E2 94 80.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace hw
