#include <gtest/gtest.h>

#include <set>

#include "console/cp437.hpp"
#include "console/font8x8.hpp"

namespace hw {
namespace {

bool Blank(const std::array<uint8_t, 8>& rows) {
  for (uint8_t r : rows) {
    if (r != 0) return false;
  }
  return true;
}

TEST(FontTest, EveryPrintableGlyphIsDrawnAndDistinct) {
  std::set<std::array<uint8_t, 8>> seen;
  for (int code = 33; code < 127; ++code) {
    SCOPED_TRACE(code);
    const auto& rows = GlyphRows(static_cast<uint8_t>(code));
    EXPECT_FALSE(Blank(rows));
    // insert reports false when the same eight rows are already in the set, so of two characters
    // drawn alike the later one fails.
    EXPECT_TRUE(seen.insert(rows).second) << "same shape as an earlier character";
  }
  EXPECT_TRUE(Blank(GlyphRows(' ')));
  // Code 200 gives eight zero rows just as the space does, so a blank glyph does not prove that
  // the code is a space.
  EXPECT_TRUE(Blank(GlyphRows(200)));
}

TEST(FontTest, ControlCodesHaveSymbols) {
  for (int code = 1; code < 32; ++code) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(Blank(GlyphRows(static_cast<uint8_t>(code))));
  }
}

TEST(Cp437Test, ShowsThePcGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t cp;
  };
  const Case cases[] = {
      {0, U' '},    {1, U'☺'},    {24, U'↑'},   {25, U'↓'},        {26, U'→'},   {27, U'←'},
      {'A', U'A'},  {127, U'⌂'},  {128, U'Ç'},  {0xB0, U'░'},      {0xC9, U'╔'}, {0xCD, U'═'},
      {0xDB, U'█'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.cp) << int(c.byte);
}

TEST(Cp437Test, UpperHalfMapsBackAndHasAsciiStandIns) {
  for (int b = 128; b < 256; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b);
  }
  for (int b = 0; b < 256; ++b) {
    const char c = Cp437ToAscii(static_cast<uint8_t>(b));
    EXPECT_TRUE(c >= 32 && c < 127) << b;
  }
  EXPECT_EQ(Cp437ToAscii(0xC9), '+');
  EXPECT_EQ(Cp437ToAscii(0xCD), '=');
  EXPECT_EQ(Cp437ToAscii(0xB3), '|');
  EXPECT_EQ(Cp437ToAscii(0x82), 'e');
}

}  // namespace
}  // namespace hw
