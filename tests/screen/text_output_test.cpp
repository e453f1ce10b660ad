/*
 * Checks what a piece of text becomes on both sides of the door: the exact bytes sent to the
 * caller, and the cells and colours on the local screen. DisplayText positions, colours, writes
 * and resets, then moves the session's tracked cursor, which a later call without a position
 * starts from. Received() takes the bytes sent since it was last called and feeds them to the
 * emulated caller's screen, so it has to run before that screen is read. The last test covers the
 * colour sequences alone, on a door with no line opened.
 */
#include "screen/text_output.hpp"

#include <gtest/gtest.h>

#include "screen/status_line.hpp"
#include "screen_fixture.hpp"

namespace hwtest {
namespace {

using TextOutputTest = ScreenTest;

TEST_F(TextOutputTest, HelloGoesOutPositionedColouredAndEndsTheLine) {
  // PC colour 14 is yellow (6) with the bright bit (8), sent as 1;33, and background 1 is blue,
  // sent as 44. The line end comes after the reset, and the tracked cursor goes to row 6, column
  // 1.
  hw::DisplayText(door, "Hello", {.fg = 14, .bg = 1, .row = 5, .col = 10, .newlineAfter = 1});

  EXPECT_EQ(Received(), "\x1b[5;10f\x1b[1;33;44mHello\x1b[0m\r\n");
  EXPECT_EQ(door.session.cursorRow, 6);
  EXPECT_EQ(door.session.cursorColumn, 1);
  EXPECT_EQ(LocalRow(5).substr(9, 5), "Hello");
  EXPECT_EQ(LocalCell(5, 10).attr, hw::MakeAttr(14, 1));
  EXPECT_EQ(door.local.Cells().Attr(), hw::MakeAttr(15, 0));
  EXPECT_EQ(caller.Text(5, 10, 5), "Hello");
  EXPECT_EQ(caller.CellAt(5, 10).pcFg, 14);
  EXPECT_EQ(caller.CellAt(5, 10).pcBg, 1);
}

// ansiEnabled off drops the colours but keeps positioning and the final reset; ansiGraphics off
// drops the escape sequences altogether.
struct SentCase {
  const char* name;
  std::string text;
  hw::TextOptions opt;
  bool ansiEnabled = true;
  bool ansiGraphics = true;
  std::string expected;
};

TEST_F(TextOutputTest, BytesSentForEachKindOfCall) {
  // Where a case gives no position, 7;12 is the cursor set in the loop below. A bright blinking
  // colour is sent as two sequences, 1;33 and then 5;33, while a normal one has the 5 in place of
  // its 0.
  const SentCase cases[] = {
      {"row 24 goes to row 23",
       "x",
       {.fg = 7, .row = 24, .col = 3},
       true,
       true,
       "\x1b[23;3f\x1b[0;37;40mx\x1b[0m"},
      {"row and column 0 keep the tracked cursor",
       "x",
       {.fg = 2},
       true,
       true,
       "\x1b[7;12f\x1b[0;32;40mx\x1b[0m"},
      {"empty text still positions and resets",
       "",
       {.row = 4, .col = 1},
       true,
       true,
       "\x1b[4;1f\x1b[0;30;40m\x1b[0m"},
      {"out-of-range colours give bright white on black",
       "x",
       {.fg = 16, .bg = 8},
       true,
       true,
       "\x1b[7;12f\x1b[1;37;40mx\x1b[0m"},
      {"bright blinking colour doubles its pair",
       "x",
       {.fg = 14, .blink = 1},
       true,
       true,
       "\x1b[7;12f\x1b[1;33;40m\x1b[5;33;40mx\x1b[0m"},
      {"normal blinking colour swaps its intensity",
       "x",
       {.fg = 4, .bg = 2, .blink = 1},
       true,
       true,
       "\x1b[7;12f\x1b[5;31;42mx\x1b[0m"},
      {"colour off sends the plain form",
       "^x^",
       {.fg = 4, .colourCodes = 1},
       false,
       true,
       "\x1b[7;12fx\x1b[0m"},
      {"no ANSI sends the text alone, bell after it",
       "^x^",
       {.bell = 1, .colourCodes = 1},
       true,
       false,
       "x\a"},
      {"markup is text without colour codes",
       "%}ENTER}",
       {.fg = 7},
       true,
       true,
       "\x1b[7;12f\x1b[0;37;40m%}ENTER}\x1b[0m"},
      {"bell goes after the reset",
       "x",
       {.fg = 7, .bell = 1},
       true,
       true,
       "\x1b[7;12f\x1b[0;37;40mx\x1b[0m\a"},
  };
  for (const SentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // DisplayText moves the tracked cursor, so it is set again for each case; otherwise the 7;12
    // in the expected bytes would hold for the first case alone.
    door.session.cursorRow = 7;
    door.session.cursorColumn = 12;
    door.session.ansiEnabled = c.ansiEnabled;
    door.session.ansiGraphics = c.ansiGraphics;
    hw::DisplayText(door, c.text, c.opt);
    EXPECT_EQ(Received(), c.expected);
  }
}

// The prompt is measured without its markup: 27 characters start in column (80 - 27) / 2 = 26.
// Counting the three markup characters too would give 25.
TEST_F(TextOutputTest, PausePromptShowsCentredWithBlinkingEnter) {
  const std::string prompt = " Press (%}ENTER}) to Continue ";
  hw::DisplayText(door, prompt, {.fg = 12, .row = 23, .centre = 1, .colourCodes = 1});

  EXPECT_EQ(Received(),
            "\x1b[23;26f\x1b[1;31;40m Press (\x1b[0m\x1b[1;37;40m\x1b[5;37;40mENTER\x1b[0m"
            "\x1b[1;31;40m) to Continue \x1b[0m");
  EXPECT_EQ(caller.Text(23, 26, 27), " Press (ENTER) to Continue ");
  // Eight characters come before ENTER, so it takes columns 26 + 8 = 34 to 38; the columns checked
  // after this loop include the brackets on both sides, 33 and 39.
  for (int col = 34; col < 39; ++col) {
    VCell cell = caller.CellAt(23, col);
    EXPECT_EQ(cell.pcFg, 15) << col;
    EXPECT_TRUE(cell.blink) << col;
  }
  for (int col : {27, 33, 39, 51}) {
    VCell cell = caller.CellAt(23, col);
    EXPECT_EQ(cell.pcFg, 12) << col;
    EXPECT_FALSE(cell.blink) << col;
  }
  EXPECT_EQ(door.session.cursorColumn, 26 + 27);
  EXPECT_EQ(LocalRow(23).substr(25, 27), " Press (ENTER) to Continue ");
  EXPECT_EQ(LocalCell(23, 34).attr, hw::MakeAttr(15, 0, true));
  EXPECT_EQ(LocalCell(23, 28).attr, hw::MakeAttr(12, 0));
}

// The markup is still taken out and the text still centred on its plain length; just the colour
// sequences are missing.
TEST_F(TextOutputTest, PausePromptPlainFormWithoutColour) {
  door.session.ansiEnabled = false;
  hw::DisplayText(door, " Press (%}ENTER}) to Continue ",
                  {.fg = 12, .row = 23, .centre = 1, .colourCodes = 1});
  EXPECT_EQ(Received(), "\x1b[23;26f Press (ENTER) to Continue \x1b[0m");
}

// The bytes go out untranslated. The emulated caller reads them as code page 437, so 0xc4 shows as
// a horizontal line, while the local cell keeps the byte itself.
TEST_F(TextOutputTest, Cp437BytesReachTheCallerAsTheyAre) {
  hw::DisplayText(door, "\xda\xc4\xbf \x9b\xdb", {.row = 2, .col = 1});
  EXPECT_EQ(Received(), "\x1b[2;1f\x1b[0;30;40m\xda\xc4\xbf \x9b\xdb\x1b[0m");
  EXPECT_EQ(caller.Row(2), "\u250c\u2500\u2510 \u00a2\u2588");
  EXPECT_EQ(LocalCell(2, 2).ch, 0xc4);
}

TEST_F(TextOutputTest, CentringByPlainLength) {
  struct Case {
    size_t length;
    int16_t col;
    int expectedCol;
  };
  // The column is (80 - length) / 2 but at least 1: length 20 gives 30, and 79 gives 0, raised to
  // 1. Text of 81 does not fit, so centring is skipped and the given column 5 stands.
  const Case cases[] = {{20, 0, 30}, {27, 0, 26}, {79, 0, 1}, {80, 0, 1}, {81, 5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    hw::DisplayText(door, std::string(c.length, 'x'), {.row = 1, .col = c.col, .centre = 1});
    const std::string expectedStart = "\x1b[1;" + std::to_string(c.expectedCol) + "f";
    EXPECT_EQ(Received().substr(0, expectedStart.size()), expectedStart);
  }
}

TEST_F(TextOutputTest, ColumnTrackingStopsAtEighty) {
  // 70 + 20 would be column 90; the tracked column is held at 80.
  hw::DisplayText(door, std::string(20, 'x'), {.row = 2, .col = 70});
  EXPECT_EQ(door.session.cursorColumn, 80);
  hw::DisplayText(door, "^ab^", {.row = 2, .col = 10, .colourCodes = 1});
  EXPECT_EQ(door.session.cursorColumn, 12);  // the plain form is measured
}

TEST_F(TextOutputTest, CaseModeChangesTheCallersText) {
  // The text is passed as a variable because DisplayText writes the changed case back into it: 1
  // makes capitals, -1 small letters, and 2 leaves it alone.
  std::string text = "Mixed Case 1";
  hw::DisplayText(door, text, {.caseMode = 1});
  EXPECT_EQ(text, "MIXED CASE 1");
  hw::DisplayText(door, text, {.caseMode = -1});
  EXPECT_EQ(text, "mixed case 1");
  hw::DisplayText(door, text, {.caseMode = 2});
  EXPECT_EQ(text, "mixed case 1");
}

TEST_F(TextOutputTest, LocalModeSendsNothingButShowsLocally) {
  door.session.localMode = true;
  hw::DisplayText(door, "Local", {.bell = 1, .row = 3, .col = 1, .newlineAfter = 1});
  EXPECT_EQ(Received(), "");
  EXPECT_EQ(LocalRow(3).substr(0, 5), "Local");
  // The cast holds because the fixture gave the door a ScriptedTerminal. Even with bell set, local
  // mode does not beep.
  EXPECT_EQ(static_cast<hw::ScriptedTerminal&>(door.local.Terminal()).beeps(), 0);
}

TEST_F(TextOutputTest, ScreenDisplayOffLeavesTheLocalScreen) {
  door.session.screenDisplay = false;
  hw::DisplayText(door, "Hidden", {.row = 3, .col = 1});
  EXPECT_EQ(LocalRow(3), std::string(80, ' '));
  EXPECT_EQ(Received(), "\x1b[3;1f\x1b[0;30;40mHidden\x1b[0m");
}

TEST_F(TextOutputTest, SuppressedMarkupIsShownAsTextOnce) {
  // The flag lasts for one call: DisplayText clears it, so the same text is read as markup the
  // second time. The empty stretches before and after the marked letter then still send their
  // colour and reset.
  door.session.suppressColourCodes = true;
  hw::DisplayText(door, "^a^", {.fg = 7, .row = 1, .col = 1, .colourCodes = 1});
  EXPECT_EQ(Received(), "\x1b[1;1f\x1b[0;37;40m^a^\x1b[0m");
  EXPECT_FALSE(door.session.suppressColourCodes);
  hw::DisplayText(door, "^a^", {.fg = 7, .row = 1, .col = 1, .colourCodes = 1});
  EXPECT_EQ(Received(), "\x1b[1;1f\x1b[0;37;40m\x1b[0m\x1b[1;31;40ma\x1b[0m\x1b[0;37;40m\x1b[0m");
}

TEST_F(TextOutputTest, NewLinesAtTheBottomRowScrollTheWindowOnly) {
  hw::ShowStatusLine(door);
  const std::string statusRow = LocalRow(24);
  hw::DisplayText(door, "top", {.row = 1, .col = 1});
  hw::DisplayText(door, "bottom", {.row = 23, .col = 1});
  // Takes the bytes of the set-up away, so that the next check sees what NewLines sends and
  // nothing else.
  Received();

  hw::NewLines(door, 1);
  // On the bottom row, with inputText empty, one line asked for sends two line ends, yet the local
  // window scrolls once: "bottom" moves from row 23 to 22. With "\r" as the input, below, two
  // asked for send two.
  EXPECT_EQ(Received(), "\r\n\r\n");
  EXPECT_EQ(door.session.cursorRow, 23);
  EXPECT_EQ(door.session.cursorColumn, 1);
  EXPECT_EQ(LocalRow(22).substr(0, 6), "bottom");
  EXPECT_EQ(LocalRow(1).substr(0, 3), "   ");
  EXPECT_EQ(LocalRow(24), statusRow);

  door.session.inputText = "\r";
  hw::NewLines(door, 2);
  EXPECT_EQ(Received(), "\r\n\r\n");
  EXPECT_EQ(door.session.cursorRow, 23);
}

TEST_F(TextOutputTest, NewLinesCountsLines) {
  door.session.cursorRow = 3;
  door.session.cursorColumn = 40;
  hw::NewLines(door, 0);
  EXPECT_EQ(Received(), "");
  EXPECT_EQ(door.session.cursorColumn, 40);
  hw::NewLines(door, 3);
  EXPECT_EQ(Received(), "\r\n\r\n\r\n");
  EXPECT_EQ(door.session.cursorRow, 6);
  EXPECT_EQ(door.session.cursorColumn, 1);
}

TEST_F(TextOutputTest, StepBoundaryRunsOnceAndIsNotReentered) {
  int runs = 0;
  // The callback displays a line itself, which reaches a step boundary again; inStepBoundary keeps
  // that from calling it a second time, and must be false once the outer call is done.
  door.stepBoundary = [&](hw::Door& d) {
    ++runs;
    hw::DisplayText(d, "NO CARRIER", {.newlineAfter = 1});
  };
  hw::DisplayText(door, "x", {.newlineAfter = 1});
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(door.inStepBoundary);
}

TEST(AnsiColourTest, PairsFollowThePcColourNumbers) {
  hw::FakeClock clock;
  hw::Door door(clock, std::make_unique<hw::ScriptedTerminal>());
  door.session.ansiEnabled = true;
  struct Case {
    int16_t fg, bg;
    const char* fgSeq;
    const char* bgSeq;
  };
  // PC and ANSI numbers have red and blue swapped: PC 1 is ANSI 4 and PC 4 is ANSI 1, so {1, 4}
  // gives 34 and 41. Foregrounds from 8 up send 1 for bright, and -1 falls back to bright white on
  // black.
  const Case cases[] = {
      {0, 0, "\x1b[0;30;", "40m"},  {1, 4, "\x1b[0;34;", "41m"},  {3, 6, "\x1b[0;36;", "43m"},
      {6, 3, "\x1b[0;33;", "46m"},  {9, 1, "\x1b[1;34;", "44m"},  {12, 7, "\x1b[1;31;", "47m"},
      {14, 5, "\x1b[1;33;", "45m"}, {15, 2, "\x1b[1;37;", "42m"}, {-1, -1, "\x1b[1;37;", "40m"},
  };
  for (const Case& c : cases) {
    std::string fgSeq, bgSeq;
    hw::AnsiColour(door, c.fg, c.bg, fgSeq, bgSeq);
    EXPECT_EQ(fgSeq, c.fgSeq) << c.fg;
    EXPECT_EQ(bgSeq, c.bgSeq) << c.bg;
  }
  door.session.ansiEnabled = false;
  // With colour off the pair asked for is ignored and bright white on black comes back.
  EXPECT_EQ(hw::AnsiColourPair(door, 4, 1), "\x1b[1;37;40m");
}

}  // namespace
}  // namespace hwtest
