/*
 * Checks KeyDecoder, which turns a terminal's bytes into PC keys. Bytes enter through Feed,
 * finished keys leave through Next, and Flush settles what is still waiting, such as a lone ESC.
 * The table test decodes each input whole and byte by byte and expects the same codes, so the way
 * input is split into reads must not matter.
 */
#include "console/keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hw {
namespace {

// Takes keys until Next has none ready. It does not flush, so an unfinished sequence stays in the
// decoder for later bytes.
std::vector<uint16_t> Drain(KeyDecoder& decoder) {
  std::vector<uint16_t> codes;
  while (auto key = decoder.Next()) codes.push_back(KeyCode(*key));
  return codes;
}

// All at once, then Flush: what a terminal's single write gives.
std::vector<uint16_t> DecodeWhole(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  // Keys that are complete without a flush are taken first and those the flush releases are added
  // after them, which keeps the typed order.
  auto codes = Drain(decoder);
  decoder.Flush();
  for (uint16_t c : Drain(decoder)) codes.push_back(c);
  return codes;
}

// One byte at a time, taking keys after each; Flush only at the end.
std::vector<uint16_t> DecodeByteByByte(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<uint16_t> codes;
  for (char b : bytes) {
    decoder.Feed(std::string(1, b));
    for (uint16_t c : Drain(decoder)) codes.push_back(c);
  }
  decoder.Flush();
  for (uint16_t c : Drain(decoder)) codes.push_back(c);
  return codes;
}

TEST(KeyDecoderTest, DecodesTerminalSequencesIntoPcKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint16_t> codes;
  };
  // A meta byte is the letter plus 0x80: 'n' is 0x6E, so 0xEE is Alt-N. 0xEE can also open a
  // three-byte UTF-8 character, but the 0xF8 after it is no continuation byte, so both count as
  // keys. In ESC ESC [A the second ESC opens the arrow and leaves the first as a key of its own.
  const Case cases[] = {
      {"printable", "aZ5 ", {'a', 'Z', '5', ' '}},
      {"Enter as CR or LF", "\r\n", {kKeyEnter, kKeyEnter}},
      {"Backspace as DEL or BS", "\x7f\b", {kKeyBackspace, kKeyBackspace}},
      {"arrows, normal mode", "\x1b[A\x1b[B\x1b[C\x1b[D", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
      {"arrows, application mode",
       "\x1bOA\x1bOB\x1bOC\x1bOD",
       {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
      {"Home in its four forms",
       "\x1b[H\x1bOH\x1b[1~\x1b[7~",
       {kKeyHome, kKeyHome, kKeyHome, kKeyHome}},
      {"F3 and F4, xterm", "\x1bOR\x1bOS", {kKeyF3, kKeyF4}},
      {"F3 to F10, VT forms",
       "\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {kKeyF3, kKeyF4, kKeyF5, kKeyF6, kKeyF7, kKeyF8, kKeyF9, kKeyF10}},
      {"F3 to F5, linux console", "\x1b[[C\x1b[[D\x1b[[E", {kKeyF3, kKeyF4, kKeyF5}},
      {"Alt-N and Alt-X as ESC prefix",
       "\x1bn\x1bN\x1bx\x1bX",
       {kKeyAltN, kKeyAltN, kKeyAltX, kKeyAltX}},
      {"Alt-N and Alt-X as meta bytes", "\xEE\xF8", {kKeyAltN, kKeyAltX}},
      {"lone ESC at the end", "\x1b", {kKeyEsc}},
      {"ESC pressed twice", "\x1b\x1b", {kKeyEsc, kKeyEsc}},
      {"ESC then an arrow", "\x1b\x1b[A", {kKeyEsc, kKeyUp}},
      {"unknown sequences dropped whole",
       "\x1b[99~a\x1b[1;5Ab\x1bOPc\x1b[[Ad",
       {'a', 'b', 'c', 'd'}},
      {"unknown Alt key dropped", "\x1bqz", {'z'}},
      {"broken sequence keeps the byte that broke it", "\x1b[1\rx", {kKeyEnter, 'x'}},
      {"an ESC cuts short the sequence before it",
       "\x1bO\x1b[A\x1b[[\x1bOB\x1b[2\x1b[C",
       {kKeyUp, kKeyDown, kKeyRight}},
      {"UTF-8 shown as its CP437 byte", "\xC3\xA9\xE2\x96\x88", {0x82, 0xDB}},
      {"UTF-8 with no CP437 byte dropped", "\xE2\x82\xACz", {'z'}},
      {"unfinished sequence at the end dropped", "x\x1b[1", {'x'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeWhole(c.bytes), c.codes);
    EXPECT_EQ(DecodeByteByByte(c.bytes), c.codes);
  }
}

TEST(KeyDecoderTest, LoneEscWaitsForFlush) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_EQ(decoder.Next(), std::nullopt);
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("[");  // the rest of a sequence arrives before the flush
  decoder.Flush();
  EXPECT_EQ(decoder.Next(), std::nullopt);  // ESC [ alone is no key
  decoder.Feed("\x1b");
  EXPECT_EQ(decoder.Next(), std::nullopt);
  // An ESC may be a key or the start of a sequence, and only the flush decides that nothing more
  // is coming.
  decoder.Flush();
  EXPECT_EQ(decoder.Next(), "\x1b");
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoderTest, SequenceSplitBeforeFlushStillDecodes) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[2");
  EXPECT_EQ(decoder.Next(), std::nullopt);
  // The split falls inside the number: the 2 must be kept so that the parameter reads 21, which is
  // F10, and not 1, which is Home.
  decoder.Feed("1~");
  EXPECT_EQ(decoder.Next(), ExtendedKey(kKeyF10));
}

TEST(KeyCodeTest, ExtendedKeysAreNulAndScanCode) {
  // 'H' is 0x48, the scan code that follows the NUL for the Up key.
  EXPECT_EQ(ExtendedKey(kKeyUp), std::string("\0H", 2));
  EXPECT_EQ(KeyCode(ExtendedKey(kKeyF10)), kKeyF10);
  EXPECT_EQ(KeyCode("\x1b"), 27);
  EXPECT_EQ(KeyCode(""), 0);
  EXPECT_EQ(KeyCode("\xE9"), 0xE9);  // a CP437 byte, not a negative char
}

}  // namespace
}  // namespace hw
