/*
 * Checks clearing the whole screen and clearing to the end of a line, on the caller's side and the
 * sysop's at once. Each test acts on the fixture's door, then compares the bytes sent to the
 * caller with the local cells and, where it matters, the cursor kept in the session. Received()
 * hands over the bytes since its last call, so tests call it once to drop setup output before the
 * step they measure. ANSI callers, callers without ANSI and local mode are covered separately
 * because each gets different bytes.
 */
#include "screen/clearing.hpp"

#include <gtest/gtest.h>

#include "screen/status_line.hpp"
#include "screen/text_output.hpp"
#include "screen_fixture.hpp"

namespace hwtest {
namespace {

using ClearingTest = ScreenTest;

// Only the low three bits of the background count: 9 gives 1, 40 gives 0 and 31 gives 7. The
// sequence uses ANSI colour order, so blue, 1 in the attribute, is sent as 44.
TEST_F(ClearingTest, ClearScreenNormalisesTheBackground) {
  const struct {
    int16_t given, normalised;
    const char* bgSeq;
  } cases[] = {{9, 1, "44m"}, {40, 0, "40m"}, {17, 1, "44m"}, {31, 7, "47m"}, {5, 5, "45m"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    // ClearScreen writes the normalised colour back through its argument, so it needs a variable
    // and not the table's const entry.
    int16_t bg = c.given;
    hw::ClearScreen(door, bg);
    EXPECT_EQ(bg, c.normalised);
    EXPECT_EQ(Received(), std::string("\x1b[1;37;") + c.bgSeq + "\x1b[2J\x1b[H");
    EXPECT_EQ(LocalCell(12, 40).attr, hw::MakeAttr(15, c.normalised));
  }
}

// The name is set after the old text is shown, so finding it on row 24 proves that the clear
// itself redrew the status line. The last check wants an explicit position even though the cursor
// is already tracked at 1,1.
TEST_F(ClearingTest, ClearScreenWipesBothScreensAndRedrawsTheStatusLine) {
  hw::DisplayText(door, "old text", {.row = 10, .col = 5});
  door.session.userName = "JOHN DOE";
  int16_t blue = 1;
  hw::ClearScreen(door, blue);

  EXPECT_EQ(door.session.cursorRow, 1);
  EXPECT_EQ(door.session.cursorColumn, 1);
  EXPECT_EQ(LocalRow(10), std::string(80, ' '));
  EXPECT_NE(LocalRow(24).find("JOHN DOE"), std::string::npos);
  EXPECT_EQ(door.local.Cells().CursorRow(), 1);
  EXPECT_EQ(door.local.Cells().CursorCol(), 1);
  Received();
  EXPECT_EQ(caller.Row(10), "");

  hw::DisplayText(door, "next", {});
  EXPECT_EQ(Received().substr(0, 6), "\x1b[1;1f");
}

// A caller without ANSI gets neither position nor colour, but the local screen is still cleared in
// the colour asked for.
TEST_F(ClearingTest, NonAnsiCallerGetsAFormFeed) {
  door.session.ansiGraphics = false;
  hw::DisplayText(door, "old", {.row = 3, .col = 1});
  hw::ClearScreen(door, 2);
  EXPECT_EQ(Received(), "old\f");
  EXPECT_EQ(LocalRow(3), std::string(80, ' '));
  EXPECT_EQ(LocalCell(3, 1).attr, hw::MakeAttr(15, 2));
}

TEST_F(ClearingTest, ClearToEolMovesTheCallersCursorAndClears) {
  hw::ShowStatusLine(door);
  hw::DisplayText(door, "above", {.row = 22, .col = 1});
  hw::DisplayText(door, "prompt on the last row", {.row = 23, .col = 1});
  Received();

  hw::ClearToEol(door, 23, 8, 0);
  // An empty text at 23,8 in black on black: position, pair and reset with nothing printed. It
  // goes out before the erase to place the cursor and again after it.
  const std::string empty = "\x1b[23;8f\x1b[0;30;40m\x1b[0m";
  EXPECT_EQ(Received(), empty + "\x1b[1;37;40m\x1b[0K" + empty);
  // Column 7 holds the space after "prompt", and clearing starts at column 8, the "o" of "on".
  EXPECT_EQ(caller.Row(23), "prompt");
  EXPECT_EQ(LocalRow(23).substr(0, 8), "prompt  ");
  EXPECT_EQ(LocalRow(22).substr(0, 5), "above");  // nothing scrolled
  EXPECT_EQ(door.session.cursorRow, 23);
  EXPECT_EQ(door.session.cursorColumn, 8);
  EXPECT_EQ(door.local.Cells().CursorRow(), 23);
  EXPECT_EQ(door.local.Cells().CursorCol(), 8);
}

TEST_F(ClearingTest, ClearToEolForNonAnsiCallerStillSendsTheSequence) {
  door.session.ansiGraphics = false;
  hw::ClearToEol(door, 5, 1, 4);
  EXPECT_EQ(Received(), "\x1b[1;37;41m\x1b[0K");
}

TEST_F(ClearingTest, ClearToEolInLocalModeKeepsTheTrackedCursor) {
  door.session.localMode = true;
  door.session.cursorRow = 4;
  door.session.cursorColumn = 9;
  hw::DisplayText(door, "local line", {.row = 12, .col = 1});
  door.session.cursorRow = 4;
  // Set again because showing the line may move the tracked cursor. The clear must then put the
  // local cursor back at 4,9 and not leave it at 12,6.
  door.session.cursorColumn = 9;
  hw::ClearToEol(door, 12, 6, 0);
  EXPECT_EQ(LocalRow(12).substr(0, 10), "local     ");
  EXPECT_EQ(door.session.cursorRow, 4);
  EXPECT_EQ(door.session.cursorColumn, 9);
  EXPECT_EQ(door.local.Cells().CursorRow(), 4);
  EXPECT_EQ(door.local.Cells().CursorCol(), 9);
  EXPECT_EQ(Received(), "");
}

TEST_F(ClearingTest, ClearToEolOutsideTheTextRowsDoesNothing) {
  hw::ShowStatusLine(door);
  const std::string row24 = LocalRow(24);
  // Rows 24 and 25 lie below the text rows. The others are just outside the grid: row 0, column 0
  // and column 81.
  const int16_t places[][2] = {{24, 1}, {25, 1}, {0, 1}, {5, 0}, {5, 81}};
  for (const auto& place : places) hw::ClearToEol(door, place[0], place[1], 0);
  EXPECT_EQ(Received(), "");
  EXPECT_EQ(LocalRow(24), row24);
}

}  // namespace
}  // namespace hwtest
