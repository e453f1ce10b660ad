/*
 * Converts text between CP437 and UTF-8 and reads the charset setting. Encoding is stateless,
 * while Utf8Decoder carries a partly read character in its members from one Append call to the
 * next.
 */
#include "console/charset.hpp"

#include "console/cp437.hpp"
#include "platform/numbers.hpp"

namespace hw {

std::optional<Charset> CharsetSetting(std::string_view value) {
  const std::string name = Lower(value);
  if (name == "cp437") return Charset::kCp437;
  if (name == "utf8" || name == "utf-8") return Charset::kUtf8;
  return std::nullopt;
}

const char* CharsetName(Charset charset) { return charset == Charset::kUtf8 ? "utf8" : "cp437"; }

void AppendCp437AsUtf8(std::string& out, std::string_view cp437) {
  // Three bytes per character is the upper bound, as the code page's characters all lie below
  // U+10000.
  out.reserve(out.size() + cp437.size() * 3);
  for (const char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
  }
}

void Utf8Decoder::Append(std::string_view utf8, std::string& out) {
  for (const char c : utf8) {
    const auto byte = static_cast<uint8_t>(c);
    if (need_ > 0 && (byte & 0xC0) == 0x80) {
      codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
      // The minimum is checked only on the last byte: E2 94 80 builds 0x2500 and gives byte 196,
      // while the overlong C0 80 builds 0, below 0x80, and is dropped.
      if (--need_ == 0 && codePoint_ >= minimum_) {
        if (const auto cp437 = UnicodeToCp437(codePoint_)) out += static_cast<char>(*cp437);
      }
      continue;
    }
    need_ = 0;  // a sequence cut short is dropped; this byte starts afresh
    if (byte < 0x80) {
      out += c;
    } else if ((byte & 0xE0) == 0xC0) {
      codePoint_ = byte & 0x1F;
      minimum_ = 0x80;
      need_ = 1;
    } else if ((byte & 0xF0) == 0xE0) {
      codePoint_ = byte & 0x0F;
      minimum_ = 0x800;
      need_ = 2;
    } else if ((byte & 0xF8) == 0xF0) {
      codePoint_ = byte & 0x07;
      minimum_ = 0x10000;
      need_ = 3;
    }
  }
}

}  // namespace hw
