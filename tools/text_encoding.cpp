/*
 * Converts text between UTF-8 and code page 437 in both directions. Input in UTF-8 is decoded one
 * code point at a time and rejected as a whole at the first broken sequence; one converter also
 * refuses what the code page lacks, the other substitutes it. Going back, the two functions differ
 * in whether control bytes appear as "^X" or as glyphs.
 */
#include "text_encoding.hpp"

#include <cstdint>

#include "ascii_fallback.hpp"
#include "console/cp437.hpp"

namespace zqtool {
namespace {

// The one ASCII control code above 0x1F, so a test for less than 0x20 misses it.
constexpr uint8_t kDelete = 0x7F;

// The length of a UTF-8 sequence from its first byte, 0 when it cannot start one.
size_t SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Decodes one code point at p; nullopt for a broken or overlong sequence.
std::optional<char32_t> DecodeAt(std::string_view text, size_t& p) {
  const auto lead = static_cast<uint8_t>(text[p]);
  const size_t length = SequenceLength(lead);
  // Checked before the loop reads the following bytes, so a sequence cut off by the end of the
  // text is not read past it. On failure p stays where it was.
  if (length == 0 || p + length > text.size()) return std::nullopt;
  static constexpr uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  // The smallest code point that needs each length. The bytes C0 80 decode to 0, which is below
  // 0x80, and are refused as overlong.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t cp = lead & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[p + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::nullopt;
  }
  p += length;
  return cp;
}

}  // namespace

std::optional<std::string> Utf8ToCp437(std::string_view utf8, std::string& reason) {
  std::string out;
  size_t p = 0;
  while (p < utf8.size()) {
    const std::optional<char32_t> cp = DecodeAt(utf8, p);
    if (!cp) {
      reason = "is not valid UTF-8";
      return std::nullopt;
    }
    if (*cp < 0x20 || *cp == kDelete) {
      reason = "holds a control character";
      return std::nullopt;
    }
    if (*cp < 0x80) {
      out += static_cast<char>(*cp);
      continue;
    }
    const std::optional<uint8_t> byte = hw::UnicodeToCp437(*cp);
    // A byte below 0x80 is refused as well: it would read back as ASCII or a control code, not as
    // the character given.
    if (!byte || *byte < 0x80) {
      reason = "holds a character that code page 437 does not have";
      return std::nullopt;
    }
    out += static_cast<char>(*byte);
  }
  return out;
}

std::optional<std::string> Utf8ToCp437Closest(std::string_view utf8,
                                              std::vector<std::string>& replaced) {
  std::string out;
  size_t p = 0;
  while (p < utf8.size()) {
    const size_t start = p;
    const std::optional<char32_t> cp = DecodeAt(utf8, p);
    if (!cp) return std::nullopt;
    // The CR just before has already added the blank.
    if (*cp == '\n' && start > 0 && utf8[start - 1] == '\r') continue;  // CR LF: one blank
    if (*cp == '\t' || *cp == '\n' || *cp == '\r' || *cp == 0xA0) {     // 0xA0: no-break space
      out += ' ';
      continue;
    }
    if (*cp < 0x20 || *cp == kDelete) continue;
    if (const std::optional<uint8_t> byte = hw::UnicodeToCp437(*cp); byte) {
      out += static_cast<char>(*byte);
      continue;
    }
    const std::string ascii = AsciiFallback(*cp).value_or("?");
    out += ascii;
    std::string note(utf8.substr(start, p - start));
    // A fallback may be an empty string, which drops the character.
    note += ascii.empty() ? " left out" : " as " + ascii;
    replaced.push_back(std::move(note));
  }
  return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == kDelete) {
      out += '^';
      // Adding '@' (0x40) gives the caret letter: 0x1B becomes "^[", and 0x7F is written "^?".
      out += static_cast<char>(byte == kDelete ? '?' : byte + '@');
    } else if (byte < 0x80) {
      out += c;
    } else {
      hw::AppendUtf8(out, hw::Cp437ToUnicode(byte));
    }
  }
  return out;
}

std::string Cp437GlyphsToUtf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) hw::AppendUtf8(out, hw::Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace zqtool
