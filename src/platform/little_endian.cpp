/*
 * Reads and writes integers and fixed-width text in a byte record, least significant byte first.
 * Integers are built by shifting, so the host's byte order and alignment play no part; the typed
 * calls only pick a width and a cast around two shared loops. Ranges are checked before the record
 * is touched, and the writers replace bytes in place, so a record keeps its length.
 */
#include "platform/little_endian.hpp"

#include "platform/errors.hpp"
#include "platform/numbers.hpp"

namespace hw {

namespace {

// Every field access is checked against the record: a short record read from a
// damaged file must raise an error, never read or write past the buffer.
void CheckRange(size_t recSize, size_t off, size_t width) {
  // Subtracting after the first test avoids the wrap that off + width could have: in a 10-byte
  // record, offset 8 passes with width 2 and fails with width 3.
  if (off > recSize || width > recSize - off) {
    throw RuntimeError(kErrSubscriptOutOfRange, 0,
                       "a field of " + std::to_string(width) + " bytes at byte " +
                           std::to_string(off) + " of a record of " + std::to_string(recSize));
  }
}

uint32_t GetLittle(std::string_view rec, size_t off, size_t width) {
  CheckRange(rec.size(), off, width);
  uint32_t v = 0;
  // Runs from the highest byte down, so bytes 34 12 give 0x12 and then 0x1234. The result holds at
  // most 4 bytes.
  for (size_t i = width; i-- > 0;) {
    v = (v << 8) | static_cast<uint8_t>(rec[off + i]);
  }
  return v;
}

void PutLittle(std::string& rec, size_t off, size_t width, uint32_t v) {
  CheckRange(rec.size(), off, width);
  for (size_t i = 0; i < width; ++i) {
    rec[off + i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}

}  // namespace

uint8_t GetU8(std::string_view rec, size_t off) {
  return static_cast<uint8_t>(GetLittle(rec, off, 1));
}
uint16_t GetU16(std::string_view rec, size_t off) {
  return static_cast<uint16_t>(GetLittle(rec, off, 2));
}
int16_t GetI16(std::string_view rec, size_t off) {
  // The narrowing cast brings the sign back: bytes FF FF arrive as 65535 and become -1.
  return static_cast<int16_t>(GetLittle(rec, off, 2));
}
int32_t GetI32(std::string_view rec, size_t off) {
  return static_cast<int32_t>(GetLittle(rec, off, 4));
}

void PutU8(std::string& rec, size_t off, uint8_t v) { PutLittle(rec, off, 1, v); }
void PutU16(std::string& rec, size_t off, uint16_t v) { PutLittle(rec, off, 2, v); }
void PutI16(std::string& rec, size_t off, int16_t v) {
  PutLittle(rec, off, 2, static_cast<uint16_t>(v));
}
void PutI32(std::string& rec, size_t off, int32_t v) {
  PutLittle(rec, off, 4, static_cast<uint32_t>(v));
}

std::string GetText(std::string_view rec, size_t off, size_t width) {
  CheckRange(rec.size(), off, width);
  return std::string(rec.substr(off, width));
}

void PutText(std::string& rec, size_t off, size_t width, std::string_view text) {
  CheckRange(rec.size(), off, width);
  const size_t n = text.size() < width ? text.size() : width;
  rec.replace(off, n, text.substr(0, n));
  rec.replace(off + n, width - n, width - n, ' ');
}

std::string GetPaddedText(std::string_view rec, size_t off, size_t width) {
  std::string text = GetText(rec, off, width);
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  return Trim(text);
}

void PutTextUnlessSame(std::string& rec, size_t off, size_t width, std::string_view text) {
  std::string field(width, ' ');
  PutText(field, 0, width, text);
  for (char& c : field) {
    if (c == '\0') c = ' ';
  }
  // This read also checks the range in rec, which the replace below relies on.
  if (GetPaddedText(field, 0, width) == GetPaddedText(rec, off, width)) return;
  rec.replace(off, width, field);
}

}  // namespace hw
