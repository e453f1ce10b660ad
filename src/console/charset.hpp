#pragma once
// The caller's character set. The door's texts and files are CP437 bytes; a
// caller on a UTF-8 terminal is sent the Unicode character of each byte the PC
// would show, and what that caller types is taken back to CP437.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hw {

enum class Charset : uint8_t { kCp437, kUtf8 };

// What the sysop asked for: a charset, or nullopt for "find out" (auto, unset or
// a value that is none of cp437/utf8, any case).
std::optional<Charset> CharsetSetting(std::string_view value);
// "cp437" or "utf8", for logs and the status line.
const char* CharsetName(Charset charset);

// Appends cp437 as UTF-8: bytes 128-255 become their PC characters; bytes
// below 128 stay as they are, since control codes (CR, LF, ESC, BEL, BS) must
// keep working as controls on the caller's terminal.
void AppendCp437AsUtf8(std::string& out, std::string_view cp437);

// Turns a caller's UTF-8 back into CP437 bytes. A character split across two
// reads is completed by the next one; characters CP437 lacks, stray
// continuation bytes and malformed sequences are dropped.
class Utf8Decoder {
 public:
  void Append(std::string_view utf8, std::string& out);
  void Reset() { need_ = 0; }

 private:
  char32_t codePoint_ = 0;
  char32_t minimum_ = 0;  // the smallest value the sequence may encode (no overlongs)
  int need_ = 0;          // continuation bytes still expected
};

}  // namespace hw
