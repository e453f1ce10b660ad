/*
 * Checks the sysop-side helpers: timed waits, text drawn from font glyphs, the local backspace,
 * attribute packing and the file test. The waits run on the fixture's clock, with keys scheduled
 * at set moments, so lengths are compared to the millisecond. Screen tests first fill the cells
 * with a known character, where needed, so that a cell wrongly changed or wrongly left alone shows
 * up.
 */
#include "screen/local_video.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "console/font8x8.hpp"
#include "screen_fixture.hpp"
#include "support/temp_dir.hpp"

namespace hwtest {
namespace {

class LocalVideoTest : public ScreenTest {
 protected:
  // The cast is not checked at run time, so it relies on the fixture having given the door a
  // ScriptedTerminal.
  hw::ScriptedTerminal& Keys() { return static_cast<hw::ScriptedTerminal&>(door.local.Terminal()); }
  void FillScreen(uint8_t ch) {
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) door.local.Cells().WriteCell(r, c, ch, 0x07);
    }
  }
};

// Five counts are 5 x 18 / 18.2 = 4.945 seconds. The step boundary runs once per wait, however
// long, and not at all for a zero or negative count.
TEST_F(LocalVideoTest, WaitSecondsCountsEighteenTicksPerCount) {
  const struct {
    int16_t count;
    int64_t ms;  // count x 18 / 18.2 seconds
  } cases[] = {{0, 0}, {-2, 0}, {1, 989}, {5, 4945}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    int boundaries = 0;
    door.stepBoundary = [&](hw::Door&) { ++boundaries; };
    const int64_t start = clock.ElapsedMs();
    hw::WaitSeconds(door, c.count);
    EXPECT_EQ(clock.ElapsedMs() - start, c.ms);
    EXPECT_EQ(boundaries, c.count > 0 ? 1 : 0);
  }
}

TEST_F(LocalVideoTest, WaitSecondsEndsEarlyOnASysopKeyWhenAsked) {
  clock.At(2000, [&] { Keys().PushKey("x"); });
  hw::WaitSeconds(door, 5, true);
  EXPECT_EQ(clock.ElapsedMs(), 2000);
  EXPECT_FALSE(Keys().ReadKey().has_value());  // the key was taken

  // The clock stands at 2000 here, so the key comes in the middle of the second wait. Without the
  // third argument the wait runs its full 2967 ms and leaves the key to be read.
  clock.At(3000, [&] { Keys().PushKey("y"); });
  hw::WaitSeconds(door, 3);
  EXPECT_EQ(clock.ElapsedMs(), 2000 + 2967);
  EXPECT_EQ(Keys().ReadKey(), "y");
}

// Six glyphs of 8 by 8 pixels from 8,20 cover rows 8 to 15 and columns 20 to 67.
TEST_F(LocalVideoTest, BigTextFollowsTheGlyphsAndLeavesClearPixels) {
  FillScreen('.');
  const std::string text = "ERROR!";
  const uint8_t attr = 0x4F;
  hw::DrawBigText(door, text, "#", 8, 20, attr);

  int drawn = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      bool set = false;
      if (r >= 8 && r <= 15 && c >= 20 && c <= 67) {
        // Column 37 is 17 past the start, so i is 2 and b is 1: the second pixel from the left in
        // the third letter, tested with mask 0x40.
        const int i = (c - 20) / 8, b = (c - 20) % 8;
        set = (hw::GlyphRows(static_cast<uint8_t>(text[i]))[r - 8] & (0x80 >> b)) != 0;
      }
      const hw::Cell cell = LocalCell(r, c);
      EXPECT_EQ(cell.ch, set ? '#' : '.') << r << "," << c;
      if (set) {
        EXPECT_EQ(cell.attr, attr);
        ++drawn;
      }
    }
  }
  // Were the glyphs empty, the loop would pass with nothing drawn.
  EXPECT_GT(drawn, 0);
}

TEST_F(LocalVideoTest, BigTextFillDefaultsAndScreenEdges) {
  hw::DrawBigText(door, "", "#", 1, 1, 0x07);
  EXPECT_EQ(LocalRow(1), std::string(80, ' '));

  // An empty fill string falls back to character 219, the CP437 full block.
  hw::DrawBigText(door, "H", "", 1, 1, 0x07);
  const uint8_t top = hw::GlyphRows('H')[0];
  ASSERT_NE(top, 0);
  for (int b = 0; b < 8; ++b) {
    EXPECT_EQ(LocalCell(1, 1 + b).ch, (top & (0x80 >> b)) ? 219 : ' ') << b;
  }

  // Parts past any edge are skipped; what is on screen is still drawn.
  hw::DrawBigText(door, "HH", "#", 22, 75, 0x07);
  hw::DrawBigText(door, "H", "#", -3, -3, 0x07);
  // From 22,75 only the first four rows and six columns of the first H fit. This cell is its top
  // left pixel, so the high bit of its top row decides it.
  EXPECT_EQ(LocalCell(22, 75).ch, (top & 0x80) ? '#' : ' ');
}

// The cell before column 1 is column 80 of the row above. At 1,1 there is none, so the cursor
// stays and that cell itself is blanked. The blanked place comes back through row and col.
TEST_F(LocalVideoTest, LocalBackspaceBlanksTheCellBefore) {
  const struct {
    int row, col;
    int16_t blankRow, blankCol;
  } cases[] = {{5, 1, 4, 80}, {3, 10, 3, 9}, {1, 1, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    FillScreen('x');
    door.local.Cells().SetCursor(c.row, c.col);
    int16_t row = 0, col = 0;
    hw::LocalBackspace(door, row, col);
    EXPECT_EQ(row, c.blankRow);
    EXPECT_EQ(col, c.blankCol);
    EXPECT_EQ(LocalCell(c.blankRow, c.blankCol).ch, ' ');
  }
}

// Foreground values from 16 up mean blinking, kept in bit 7: 31 on 4 is 15 + 4 x 16 + 128 = 207. A
// background above 7 lands on the same bit, so 7 on 9 packs to 151 and reads back as 23 on 1.
TEST(AttributeTest, PackAndUnpack) {
  const struct {
    int16_t fg, bg;
    uint8_t attr;
    int16_t backFg, backBg;
  } cases[] = {
      {31, 4, 207, 31, 4}, {7, 9, 151, 23, 1}, {15, 0, 15, 15, 0},
      {16, 0, 128, 16, 0}, {0, 7, 112, 0, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fg) + " on " + std::to_string(c.bg));
    EXPECT_EQ(hw::PackAttribute(c.fg, c.bg), c.attr);
    int16_t fg = -1, bg = -1;
    hw::UnpackAttribute(c.attr, fg, bg);
    EXPECT_EQ(fg, c.backFg);
    EXPECT_EQ(bg, c.backBg);
  }
}

// Found is -1 and not found is 0. Case does not matter, a folder does not count as a file, and the
// name ends at the first NUL; the explicit length of 14 keeps the bytes after it in the string.
TEST(FileExistsTest, OnlyReadableFilesCount) {
  TempDir dir;
  dir.Write("QUEST.DAT", "x");
  ASSERT_EQ(mkdir(dir.File("SCREENS").c_str(), 0755), 0);
  EXPECT_EQ(hw::FileExists("QUEST.DAT"), -1);
  EXPECT_EQ(hw::FileExists("quest.dat"), -1);
  EXPECT_EQ(hw::FileExists(std::string("QUEST.DAT\0junk", 14)), -1);
  EXPECT_EQ(hw::FileExists("MISSING.DAT"), 0);
  EXPECT_EQ(hw::FileExists("SCREENS"), 0);
  EXPECT_EQ(hw::FileExists(""), 0);
  EXPECT_EQ(hw::FileExists("NOSUCHDIR\\QUEST.DAT"), 0);
}

}  // namespace
}  // namespace hwtest
