#pragma once
// Keys of the sysop's keyboard as the PC BIOS gives them: a key text of one
// character, or of two (NUL followed by the scan code) for extended keys.
// KeyCode of a key text = first character + 256 x second character.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hw {

constexpr uint16_t kKeyUp = 0x4800, kKeyDown = 0x5000, kKeyRight = 0x4D00, kKeyLeft = 0x4B00;
constexpr uint16_t kKeyHome = 0x4700;
constexpr uint16_t kKeyF3 = 0x3D00, kKeyF4 = 0x3E00, kKeyF5 = 0x3F00, kKeyF6 = 0x4000,
                   kKeyF7 = 0x4100, kKeyF8 = 0x4200, kKeyF9 = 0x4300, kKeyF10 = 0x4400;
constexpr uint16_t kKeyAltN = 0x3100, kKeyAltX = 0x2D00;
constexpr uint16_t kKeyEsc = 27, kKeyEnter = 13, kKeyBackspace = 8;

uint16_t KeyCode(std::string_view keyText);
// The key text of an extended key code (NUL + scan code).
std::string ExtendedKey(uint16_t code);

// Decodes the bytes a terminal sends for keys (xterm/VT sequences, Alt as ESC
// prefix) into key texts. A lone ESC is reported once no more bytes follow it
// (Flush), so an ESC press is not mistaken for the start of a sequence.
class KeyDecoder {
 public:
  void Feed(std::string_view bytes);
  // The next complete key, if any.
  std::optional<std::string> Next();
  // No more bytes are coming for now: a pending lone ESC becomes the ESC key.
  void Flush();
  bool Pending() const { return !buf_.empty(); }

 private:
  std::string buf_;
  bool flushed_ = false;
};

}  // namespace hw
