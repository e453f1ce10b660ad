#include "console/keys.hpp"

#include "console/cp437.hpp"

namespace hw {

namespace {

constexpr char kEsc = 0x1B;
// Longest escape sequence kept while waiting for its final byte.
constexpr size_t kMaxSequence = 16;

// What the front of the buffer holds.
struct Scan {
  enum Kind { kNeedMore, kKey, kDrop } kind;
  size_t length;    // bytes taken from the buffer
  std::string key;  // for kKey
};

Scan Key(size_t length, std::string key) { return {Scan::kKey, length, std::move(key)}; }
Scan Ext(size_t length, uint16_t code) { return Key(length, ExtendedKey(code)); }
Scan Drop(size_t length) { return {Scan::kDrop, length, {}}; }
Scan NeedMore() { return {Scan::kNeedMore, 0, {}}; }

std::optional<uint16_t> CursorKey(char c) {
  switch (c) {
    case 'A':
      return kKeyUp;
    case 'B':
      return kKeyDown;
    case 'C':
      return kKeyRight;
    case 'D':
      return kKeyLeft;
    case 'H':
      return kKeyHome;
    default:
      return std::nullopt;
  }
}

// ESC [ <number> ~ forms (xterm and the linux console).
std::optional<uint16_t> TildeKey(std::string_view number) {
  struct Entry {
    std::string_view number;
    uint16_t code;
  };
  static constexpr Entry kTable[] = {
      {"1", kKeyHome}, {"7", kKeyHome}, {"13", kKeyF3}, {"14", kKeyF4}, {"15", kKeyF5},
      {"17", kKeyF6},  {"18", kKeyF7},  {"19", kKeyF8}, {"20", kKeyF9}, {"21", kKeyF10},
  };
  for (const Entry& e : kTable) {
    if (e.number == number) return e.code;
  }
  return std::nullopt;
}

// ESC O <byte>: VT100 application-mode cursor keys and the F3/F4 of xterm.
Scan ScanSs3(std::string_view buf) {
  if (buf.size() < 3) return NeedMore();
  const char c = buf[2];
  if (c == kEsc) return Drop(2);  // Alt-O, then another key
  if (c == 'R') return Ext(3, kKeyF3);
  if (c == 'S') return Ext(3, kKeyF4);
  if (auto code = CursorKey(c)) return Ext(3, *code);
  return Drop(3);
}

// ESC [ ...: parameters and intermediates up to a final byte; ESC [ [ X is the
// linux console's F1-F5.
Scan ScanCsi(std::string_view buf) {
  if (buf.size() >= 3 && buf[2] == '[') {
    if (buf.size() < 4) return NeedMore();
    if (buf[3] == kEsc) return Drop(3);
    if (buf[3] == 'C') return Ext(4, kKeyF3);
    if (buf[3] == 'D') return Ext(4, kKeyF4);
    if (buf[3] == 'E') return Ext(4, kKeyF5);
    return Drop(4);
  }
  for (size_t i = 2; i < buf.size(); ++i) {
    const auto b = static_cast<unsigned char>(buf[i]);
    if (b >= 0x40 && b <= 0x7E) {
      const std::string_view params = buf.substr(2, i - 2);
      std::optional<uint16_t> code;
      if (b == '~') {
        code = TildeKey(params);
      } else if (params.empty() || params == "1") {
        code = CursorKey(static_cast<char>(b));
      }
      return code ? Ext(i + 1, *code) : Drop(i + 1);
    }
    if (b < 0x20 || b > 0x3F) return Drop(i);  // broken sequence: keep the byte that broke it
    if (i + 1 >= kMaxSequence) return Drop(i + 1);
  }
  return NeedMore();
}

Scan ScanEscape(std::string_view buf) {
  if (buf.size() < 2) return NeedMore();
  switch (buf[1]) {
    case '[':
      return ScanCsi(buf);
    case 'O':
      return ScanSs3(buf);
    case 'n':
    case 'N':
      return Ext(2, kKeyAltN);
    case 'x':
    case 'X':
      return Ext(2, kKeyAltX);
    case kEsc:
      return Key(1, "\x1b");  // ESC pressed twice: the first is a key of its own
    default:
      return Drop(2);  // Alt with a key the door has no use for
  }
}

// A UTF-8 character from a Unicode terminal, shown to the door as its CP437 byte.
Scan ScanUtf8(std::string_view buf) {
  const auto lead = static_cast<unsigned char>(buf[0]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t cp = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < length; ++i) {
    if (i >= buf.size()) return NeedMore();
    const auto b = static_cast<unsigned char>(buf[i]);
    if ((b & 0xC0) != 0x80) return Drop(i);
    cp = (cp << 6) | (b & 0x3F);
  }
  if (auto byte = UnicodeToCp437(cp)) return Key(length, std::string(1, static_cast<char>(*byte)));
  return Drop(length);
}

bool IsContinuation(std::string_view buf, size_t i) {
  return i < buf.size() && (static_cast<unsigned char>(buf[i]) & 0xC0) == 0x80;
}

Scan ScanFront(std::string_view buf) {
  const auto b = static_cast<unsigned char>(buf[0]);
  if (b == 0x1B) return ScanEscape(buf);
  if (b == '\r' || b == '\n') return Key(1, "\r");
  if (b == 0x7F || b == 0x08) return Key(1, "\x08");
  if (b == 0) return Drop(1);  // would read as the start of an extended key
  // Eight-bit meta: Alt-N and Alt-X with the high bit set, unless they lead a
  // UTF-8 character.
  if (b == 0xEE && !IsContinuation(buf, 1) && buf.size() > 1) return Ext(1, kKeyAltN);
  if (b == 0xF8) return Ext(1, kKeyAltX);
  if (b >= 0xC2 && b <= 0xF4) {
    if (b == 0xEE && buf.size() == 1) return NeedMore();
    return ScanUtf8(buf);
  }
  if (b >= 0x80) return Drop(1);  // a stray continuation byte
  return Key(1, std::string(1, static_cast<char>(b)));
}

}  // namespace

uint16_t KeyCode(std::string_view keyText) {
  if (keyText.empty()) return 0;
  const auto first = static_cast<unsigned char>(keyText[0]);
  const auto second = keyText.size() > 1 ? static_cast<unsigned char>(keyText[1]) : 0;
  return static_cast<uint16_t>(first + 256 * second);
}

std::string ExtendedKey(uint16_t code) { return std::string{'\0', static_cast<char>(code >> 8)}; }

void KeyDecoder::Feed(std::string_view bytes) {
  buf_.append(bytes);
  flushed_ = false;
}

void KeyDecoder::Flush() { flushed_ = true; }

std::optional<std::string> KeyDecoder::Next() {
  while (!buf_.empty()) {
    Scan scan = ScanFront(buf_);
    if (scan.kind == Scan::kNeedMore) {
      if (!flushed_) return std::nullopt;
      // Nothing more is coming: a lone ESC is the ESC key, and a lone 0xEE the
      // meta form of Alt-N; any other unfinished sequence is dropped.
      if (buf_.size() == 1 && buf_[0] == kEsc) {
        scan = Key(1, "\x1b");
      } else if (buf_.size() == 1 && static_cast<unsigned char>(buf_[0]) == 0xEE) {
        scan = Ext(1, kKeyAltN);
      } else {
        scan = Drop(buf_.size());
      }
    }
    buf_.erase(0, scan.length);
    if (scan.kind == Scan::kKey) return scan.key;
  }
  return std::nullopt;
}

}  // namespace hw
