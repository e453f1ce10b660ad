/*
 * Checks the ANSI handling in two layers: AnsiParser alone, with its callbacks recorded as
 * strings, and ConsoleDevice, which acts on a CellScreen. The table tests pass their cases to
 * ParseEvents or Run, which start from fresh objects so that no half-read sequence, colour or cell
 * leaks into the next case; the other tests drive the fixture's screen themselves. Rows 1 to 23
 * scroll, and a status text in row 24 shows that clearing and scrolling stay inside them.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/ansi_parser.hpp"
#include "console/cell_screen.hpp"
#include "console/console_device.hpp"

namespace hw {
namespace {

// What the parser handed on: printed bytes and dispatched sequences, as text.
std::vector<std::string> ParseEvents(const std::vector<std::string>& chunks) {
  std::vector<std::string> events;
  AnsiParser parser(AnsiSink{
      .print = [&](uint8_t b) { events.push_back(std::string(1, static_cast<char>(b))); },
      .csi =
          [&](const std::vector<int>& params, char final) {
            std::string e = "CSI";
            for (int p : params) e += " " + std::to_string(p);
            events.push_back(e + " " + final);
          },
  });
  // One parser takes all the chunks in turn, so a sequence cut between two of them has to be kept
  // across Feed calls.
  for (const auto& chunk : chunks) parser.Feed(chunk);
  return events;
}

TEST(AnsiParserTest, SplitsBytesAndSequences) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> events;
  };
  // Too long in two ways: a 40-digit parameter, more than an int holds, and 41 separators. None of
  // it may reach the events.
  const std::string overlong = "\x1b[" + std::string(40, '1') + ";" + std::string(40, ';') + "H";
  // A parameter left out arrives as -1, so it stays distinct from a typed 0, and even ESC [m hands
  // on one. The ESC 7 literal is split because a hex escape would swallow the 7 as another digit.
  const Case cases[] = {
      {"text and controls", {"a\r\n"}, {"a", "\r", "\n"}},
      {"missing parameters are -1", {"\x1b[;5;H"}, {"CSI -1 5 -1 H"}},
      {"no parameters at all", {"\x1b[m"}, {"CSI -1 m"}},
      {"split over writes", {"\x1b", "[1", ";33", "mX"}, {"CSI 1 33 m", "X"}},
      {"private sequence dropped", {"\x1b[?25lX"}, {"X"}},
      {"intermediate byte dropped", {"\x1b[1 qX"}, {"X"}},
      {"ESC with another byte consumed",
       {"\x1b"
        "7X"},
       {"X"}},
      {"a second ESC starts over", {"\x1b\x1b[A"}, {"CSI -1 A"}},
      {"overlong sequence dropped, the next one works", {overlong + "X\x1b[2J"}, {"X", "CSI 2 J"}},
      {"cancel ends a sequence", {"\x1b[12\x18X"}, {"X"}},
      {"control inside a sequence still acts", {"\x1b[1\r;2H"}, {"\r", "CSI 1 2 H"}},
      {"eight-bit byte breaks a sequence", {"\x1b[1\xC4X"}, {"X"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseEvents(c.chunks), c.events);
  }
}

// A check of one cell after a script has run.
struct CellIs {
  int row, col;
  char ch;
  // Foreground in the low four bits, background in the next three, blink on top: 0x1E is yellow
  // (14) on blue (1).
  uint8_t attr;
};

struct ConsoleCase {
  const char* name;
  std::string script;
  int row, col;  // cursor afterwards
  std::vector<CellIs> cells;
};

class ConsoleDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.SetWindow(1, 23);
    screen.SetCursor(5, 5);
  }
  void Run(const ConsoleCase& c) {
    SCOPED_TRACE(c.name);
    // All cases of a table share the fixture's screen. Replacing it also drops the window and
    // cursor from SetUp, so both are set again.
    screen = CellScreen();
    screen.SetWindow(1, 23);
    screen.SetCursor(5, 5);
    ConsoleDevice console(screen);
    console.Write(c.script);
    EXPECT_EQ(screen.CursorRow(), c.row);
    EXPECT_EQ(screen.CursorCol(), c.col);
    for (const CellIs& cell : c.cells) {
      SCOPED_TRACE(std::to_string(cell.row) + "," + std::to_string(cell.col));
      // A plain char may be signed: without the cast '\xC9' could compare as -55 against the
      // cell's 201.
      EXPECT_EQ(screen.At(cell.row, cell.col).ch, static_cast<uint8_t>(cell.ch));
      EXPECT_EQ(screen.At(cell.row, cell.col).attr, cell.attr);
    }
  }
  CellScreen screen;
};

TEST_F(ConsoleDeviceTest, CursorSequences) {
  // Scripts start at row 5, column 5, so ESC [C and ESC [10C end at column 16. Moves are held to
  // the screen, not to the window: row 25 can be reached.
  const ConsoleCase cases[] = {
      {"H with row and column", "\x1b[10;20HX", 10, 21, {{10, 20, 'X', 0x07}}},
      {"f is the same", "\x1b[3;4fX", 3, 5, {{3, 4, 'X', 0x07}}},
      {"H alone homes", "\x1b[H", 1, 1, {}},
      {"missing row", "\x1b[;7H", 1, 7, {}},
      {"limited to the screen", "\x1b[99;99H", 25, 80, {}},
      {"zero counts as one", "\x1b[0;0H", 1, 1, {}},
      {"up one", "\x1b[A", 4, 5, {}},
      {"up three", "\x1b[3A", 2, 5, {}},
      {"up stops at row 1", "\x1b[40A", 1, 5, {}},
      {"down with count", "\x1b[2B", 7, 5, {}},
      {"down stops at row 25 without scrolling", "\x1b[99B", 25, 5, {}},
      {"right", "\x1b[C\x1b[10C", 5, 16, {}},
      {"right stops at column 80", "\x1b[200C", 5, 80, {}},
      {"left", "\x1b[2D", 5, 3, {}},
      {"left stops at column 1", "\x1b[9D", 5, 1, {}},
      {"save and restore", "\x1b[s\x1b[20;70HX\x1b[u", 5, 5, {{20, 70, 'X', 0x07}}},
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(ConsoleDeviceTest, ColourSequences) {
  // ANSI numbers red 1 and blue 4, the PC attribute the reverse, so 44 gives background 1. Bold
  // adds 8 to the foreground: 1;33;44 is 14 on 1, 0x1E. Without a 0 in the sequence earlier bold
  // stays, hence 0x8E after the blink.
  const ConsoleCase cases[] = {
      {"bright yellow on blue", "\x1b[1;33;44mA", 5, 6, {{5, 5, 'A', 0x1E}}},
      {"the door's dim form", "\x1b[0;34;47mA", 5, 6, {{5, 5, 'A', 0x71}}},
      {"reset after the text",
       "\x1b[1;31;40mA\x1b[0mB",
       5,
       7,
       {{5, 5, 'A', 0x0C}, {5, 6, 'B', 0x07}}},
      {"empty m resets", "\x1b[1;32mA\x1b[mB", 5, 7, {{5, 5, 'A', 0x0A}, {5, 6, 'B', 0x07}}},
      {"the door's blinking yellow: bold kept, blink added",
       "\x1b[1;33;40m\x1b[5;33;40mA",
       5,
       6,
       {{5, 5, 'A', 0x8E}}},
      {"reverse", "\x1b[0;7mA", 5, 6, {{5, 5, 'A', 0x70}}},
      {"other values ignored", "\x1b[36m\x1b[4;22;90;100mA", 5, 6, {{5, 5, 'A', 0x03}}},
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(ConsoleDeviceTest, ClearingSequences) {
  screen.WriteText(24, 1, "status", 0x70);
  screen.WriteText(8, 1, "0123456789", 0x07);
  ConsoleDevice console(screen);

  // 37;44 makes 0x17. ESC [K blanks from the cursor's own column to column 80, so column 3 keeps
  // its '2' and column 4 is already blank.
  console.Write("\x1b[8;4H\x1b[0;37;44m\x1b[K");
  EXPECT_EQ(screen.At(8, 3).ch, '2');
  EXPECT_EQ(screen.At(8, 4), (Cell{' ', 0x17}));
  EXPECT_EQ(screen.At(8, 80), (Cell{' ', 0x17}));
  EXPECT_EQ(screen.CursorCol(), 4);

  console.Write("\x1b[1;37;41m\x1b[2J");
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorCol(), 1);
  EXPECT_EQ(screen.At(8, 1), (Cell{' ', 0x4F}));
  EXPECT_EQ(screen.At(23, 80), (Cell{' ', 0x4F}));
  EXPECT_EQ(screen.At(24, 1), (Cell{'s', 0x70}));  // the status rows stay

  console.Write("\x1b[J\x1b[1K\x1b[2K");  // not understood by the driver: no effect
  EXPECT_EQ(screen.At(1, 1), (Cell{' ', 0x4F}));
  EXPECT_EQ(screen.At(24, 1), (Cell{'s', 0x70}));
}

TEST_F(ConsoleDeviceTest, UnknownSequencesAreConsumedAndBytesGoThroughTeletype) {
  const ConsoleCase cases[] = {
      {"unsupported final", "\x1b[2;10rX", 5, 6, {{5, 5, 'X', 0x07}}},
      {"private mode", "\x1b[?7hX", 5, 6, {{5, 5, 'X', 0x07}}},
      {"CP437 bytes as they are",
       "\xC9\xCD\xBB",
       5,
       8,
       {{5, 5, '\xC9', 0x07}, {5, 7, '\xBB', 0x07}}},
      {"CR LF", "A\r\nB", 6, 2, {{5, 5, 'A', 0x07}, {6, 1, 'B', 0x07}}},
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(ConsoleDeviceTest, KeepsItsColourApartFromTheScreenAttribute) {
  ConsoleDevice console(screen);
  // The device's colour and the screen's attribute are separate: A comes out in the device's 0x0C,
  // while a direct Teletype still uses 0x0F. A write must therefore not leave its own colour
  // behind on the screen.
  screen.SetAttr(0x0F);
  console.Write("\x1b[1;31m");
  EXPECT_EQ(screen.Attr(), 0x0F);
  console.Write("A");
  EXPECT_EQ(screen.At(5, 5).attr, 0x0C);
  screen.Teletype('B');
  EXPECT_EQ(screen.At(5, 6).attr, 0x0F);
}

TEST_F(ConsoleDeviceTest, TextScrollsInsideTheWindow) {
  ConsoleDevice console(screen);
  screen.WriteText(24, 1, "status", 0x70);
  // The line feed in row 23 scrolls the window by one: "bottom" moves to row 22, "top" is lost,
  // and the cursor stays in row 23.
  console.Write("\x1b[1;1Htop\x1b[23;1Hbottom\r\n");
  EXPECT_EQ(screen.At(22, 1).ch, 'b');
  EXPECT_EQ(screen.At(1, 1).ch, ' ');
  EXPECT_EQ(screen.At(24, 1).ch, 's');
  EXPECT_EQ(screen.CursorRow(), 23);
}

}  // namespace
}  // namespace hw
