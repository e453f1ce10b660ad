/*
 * Pins down how CellScreen moves its cursor, scrolls, clears and counts changes, then how
 * LocalDisplay and two terminals behave around it. Teletype text obeys the window of rows 1 to 23,
 * while WriteCell and WriteText place cells anywhere on the 80 by 25 screen and leave the cursor
 * alone. The version number moves with visible changes, and LocalDisplay likewise presents to its
 * terminal only after one. The terminal tests cover the key queue and its pollable descriptor.
 */
#include "console/cell_screen.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <vector>

#include "console/local_display.hpp"
#include "console/local_terminal.hpp"

namespace hw {
namespace {

// The door's layout: rows 1-23 scroll, rows 24-25 hold the status line.
class CellScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { screen.SetWindow(1, 23); }
  void Type(std::string_view bytes) {
    for (char c : bytes) screen.Teletype(static_cast<uint8_t>(c));
  }
  std::string Row(int row, int from = 1, int to = CellScreen::kCols) const {
    std::string text;
    for (int col = from; col <= to; ++col) text += static_cast<char>(screen.At(row, col).ch);
    return text;
  }
  CellScreen screen;
};

struct Text {
  int row, col;
  std::string text;
};

struct TeletypeCase {
  const char* name;
  int startRow, startCol;
  std::string bytes;
  int row, col;  // cursor afterwards
  std::vector<Text> expect;
};

TEST_F(CellScreenTest, TeletypeMovesTheCursorLikeTheBios) {
  // A line feed keeps the column and only a carriage return goes to column 1, so A at 2,5 followed
  // by both puts B at 3,1. A tab fills one cell like any character. From 5,79, X and Y fill the
  // row and Z lands at 6,1.
  const TeletypeCase cases[] = {
      {"plain text", 1, 1, "AB", 1, 3, {{1, 1, "AB "}}},
      {"carriage return and line feed", 2, 5, "A\r\nB", 3, 2, {{2, 5, "A"}, {3, 1, "B"}}},
      {"backspace moves back without erasing", 1, 1, "AB\b", 1, 2, {{1, 1, "AB"}}},
      {"backspace then overwrite", 1, 1, "AB\bC", 1, 3, {{1, 1, "AC"}}},
      {"backspace at column 1 stays", 4, 1, "\bX", 4, 2, {{4, 1, "X"}}},
      {"bell shows nothing", 1, 1, "A\aB", 1, 3, {{1, 1, "AB"}}},
      {"other controls and CP437 bytes are stored",
       1,
       1,
       "\x01\t\xDB",
       1,
       4,
       {{1, 1, "\x01\t\xDB"}}},
      {"column 80 wraps to the next row", 5, 79, "XYZ", 6, 2, {{5, 79, "XY"}, {6, 1, "Z"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen = CellScreen();
    screen.SetWindow(1, 23);
    screen.SetCursor(c.startRow, c.startCol);
    Type(c.bytes);
    EXPECT_EQ(screen.CursorRow(), c.row);
    EXPECT_EQ(screen.CursorCol(), c.col);
    for (const Text& t : c.expect) {
      EXPECT_EQ(Row(t.row, t.col, t.col + static_cast<int>(t.text.size()) - 1), t.text);
    }
  }
}

TEST_F(CellScreenTest, LineFeedAtWindowBottomScrollsOnlyTheWindow) {
  screen.WriteText(1, 1, "first", 0x07);
  screen.WriteText(23, 1, "last", 0x07);
  screen.WriteText(24, 1, "status", 0x70);
  screen.SetAttr(0x1F);
  screen.SetCursor(23, 10);
  Type("\n");
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(screen.CursorCol(), 10);
  EXPECT_EQ(Row(22, 1, 4), "last");
  EXPECT_EQ(Row(1, 1, 5), "     ");                // "first" scrolled away
  EXPECT_EQ(screen.At(23, 1), (Cell{' ', 0x1F}));  // new line in the current attribute
  EXPECT_EQ(Row(24, 1, 6), "status");
  EXPECT_EQ(screen.At(24, 1).attr, 0x70);

  // Text running off the last window row scrolls the same way.
  screen.SetCursor(23, 80);
  // A is written at 23,80 and B has no room left in the row, so the window scrolls: A ends at
  // 22,80 and B at 23,1.
  Type("AB");
  EXPECT_EQ(Row(22, 80, 80), "A");
  EXPECT_EQ(Row(23, 1, 1), "B");
  EXPECT_EQ(Row(24, 1, 6), "status");
}

TEST_F(CellScreenTest, LineFeedBelowTheWindowNeverScrolls) {
  screen.WriteText(1, 1, "top", 0x07);
  screen.SetCursor(25, 1);
  Type("\n\n");
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(Row(1, 1, 3), "top");
}

TEST_F(CellScreenTest, ClearsUseTheCurrentAttributeAndKeepTheStatusRows) {
  screen.WriteText(24, 1, "status", 0x70);
  screen.WriteText(10, 1, "0123456789", 0x07);
  screen.SetAttr(0x4E);
  // The given column is cleared too: columns 1 to 3 keep "012" and 0x07, columns 4 to 80 become
  // blanks in 0x4E.
  screen.ClearToEndOfLine(10, 4);
  EXPECT_EQ(Row(10, 1, 4), "012 ");
  EXPECT_EQ(screen.At(10, 3).attr, 0x07);
  EXPECT_EQ(screen.At(10, 80), (Cell{' ', 0x4E}));
  screen.ClearToEndOfLine(26, 1);  // off the screen: nothing

  screen.SetCursor(12, 12);
  screen.SetAttr(0x17);
  screen.ClearWindow();
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorCol(), 1);
  EXPECT_EQ(screen.At(1, 1), (Cell{' ', 0x17}));
  EXPECT_EQ(screen.At(23, 80), (Cell{' ', 0x17}));
  EXPECT_EQ(Row(24, 1, 6), "status");
}

TEST_F(CellScreenTest, CursorIsLimitedToTheScreen) {
  screen.SetCursor(0, 0);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorCol(), 1);
  screen.SetCursor(30, 90);
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorCol(), 80);
}

TEST_F(CellScreenTest, WriteCellAndWriteTextLeaveTheCursor) {
  screen.SetCursor(3, 3);
  screen.WriteCell(25, 80, 'Z', 0x1E);
  screen.WriteText(25, 78, "abcdef", 0x70);  // cut at column 80, no wrap or scroll
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorCol(), 3);
  EXPECT_EQ(Row(25, 78, 80), "abc");
  EXPECT_EQ(screen.At(25, 80).attr, 0x70);
  EXPECT_EQ(Row(1, 1, 3), "   ");
}

TEST_F(CellScreenTest, CopyIsRowByRowCharacterLowAttributeHigh) {
  screen.WriteCell(1, 1, 'A', 0x1E);
  screen.WriteCell(2, 80, 0xDB, 0x8C);
  // Cell (row, col) sits at (row - 1) * 80 + col - 1, so row 2, column 80 is index 159. 'A' is
  // 0x41 and with attribute 0x1E gives 0x1E41; an untouched cell is a space in 0x07, hence 0x0720.
  const auto copy = screen.Copy();
  EXPECT_EQ(copy[0], 0x1E41);
  EXPECT_EQ(copy[2 * 80 - 1], 0x8CDB);
  EXPECT_EQ(copy[1], 0x0720);
}

TEST_F(CellScreenTest, VersionMovesOnChangesOnly) {
  uint64_t v = screen.Version();
  // Setting the attribute changes no cell yet, so the version must stay; hiding the cursor changes
  // what is seen and must move it.
  screen.SetAttr(0x1F);
  (void)screen.Copy();
  EXPECT_EQ(screen.Version(), v);
  screen.Teletype('x');
  EXPECT_GT(screen.Version(), v);
  v = screen.Version();
  screen.SetCursorVisible(false);
  EXPECT_GT(screen.Version(), v);
}

TEST(MakeAttrTest, PacksForegroundBackgroundAndBlink) {
  EXPECT_EQ(MakeAttr(14, 1), 0x1E);
  EXPECT_EQ(MakeAttr(15, 4, true), 0xCF);
  // 9 is binary 1001, and its top bit would land on the blink bit. Only the low three bits are
  // kept, leaving 1.
  EXPECT_EQ(MakeAttr(7, 9), 0x17);  // background kept to 0..7
}

TEST(LocalDisplayTest, PresentsOnlyWhenTheCellsChanged) {
  auto owned = std::make_unique<ScriptedTerminal>();
  // The display takes ownership below, so this reference is made before the move; it is good only
  // while the display lives.
  ScriptedTerminal& terminal = *owned;
  LocalDisplay display(std::move(owned));
  display.Present();
  EXPECT_EQ(terminal.presents(), 0);
  display.WriteConsole("hello");
  display.Present();
  display.Present();
  EXPECT_EQ(terminal.presents(), 1);
  // Moving the cursor counts as a change even though no character or attribute differs.
  display.Cells().SetCursor(5, 5);
  display.Present();
  EXPECT_EQ(terminal.presents(), 2);
}

bool Readable(int fd) {
  pollfd pfd{fd, POLLIN, 0};
  return poll(&pfd, 1, 0) == 1;
}

TEST(ScriptedTerminalTest, QueuedKeysWakeThePollAndComeOutInOrder) {
  ScriptedTerminal terminal;
  EXPECT_FALSE(Readable(terminal.KeyFd()));
  terminal.PushKey("a");
  // The length is given because a string built from the literal alone would stop at the NUL and be
  // empty.
  terminal.PushKey(std::string("\0H", 2));
  EXPECT_TRUE(Readable(terminal.KeyFd()));
  EXPECT_EQ(terminal.ReadKey(), "a");
  // One key is still queued. The descriptor has to stay readable until the last is taken, or a
  // polling loop would leave keys behind.
  EXPECT_TRUE(Readable(terminal.KeyFd()));
  EXPECT_EQ(terminal.ReadKey(), std::string("\0H", 2));
  EXPECT_FALSE(Readable(terminal.KeyFd()));
  EXPECT_EQ(terminal.ReadKey(), std::nullopt);
}

TEST(HeadlessTerminalTest, HasNoKeysAndNoDescriptor) {
  auto terminal = MakeHeadlessTerminal();
  EXPECT_FALSE(terminal->Attached());
  // poll skips negative descriptors, so -1 can sit in a poll set without ever reporting a key.
  EXPECT_EQ(terminal->KeyFd(), -1);
  EXPECT_EQ(terminal->ReadKey(), std::nullopt);
}

}  // namespace
}  // namespace hw
