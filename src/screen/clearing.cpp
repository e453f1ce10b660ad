#include "screen/clearing.hpp"

#include "console/cell_screen.hpp"
#include "screen/status_line.hpp"
#include "screen/text_output.hpp"

namespace hw {

namespace {

constexpr int kLastColumn = 80;

// 8..15, 16..23 and 24..31 fold back onto 0..7; 32 and above are black.
int16_t NormaliseBackground(int16_t bg) {
  if (bg >= 32) return 0;
  if (bg >= 24) return static_cast<int16_t>(bg - 24);
  if (bg >= 16) return static_cast<int16_t>(bg - 16);
  if (bg >= 8) return static_cast<int16_t>(bg - 8);
  return bg;
}

void ClearWholeScreen(Door& door, int16_t& bg) {
  DoorSession& s = door.session;
  s.cursorRow = 1;
  s.cursorColumn = 1;
  bg = NormaliseBackground(bg);
  const std::string sequence = AnsiColourPair(door, 15, bg) + "\x1b[2J";

  // ANSI.SYS-style terminals home the cursor on ESC[2J, VT-style ones (xterm,
  // most telnet clients on Linux) leave it where it was; the caller also gets
  // ESC[H so a screen file shown next starts at the top left on both.
  SendToCaller(door, s.ansiGraphics ? sequence + "\x1b[H" : std::string("\f"));

  if (s.screenDisplay) {
    CellScreen& cells = door.local.Cells();
    cells.SetWindow(1, kLastTextRow);
    cells.SetCursor(1, 1);
    if (s.ansiGraphics) {
      door.local.WriteConsole(sequence + "\r\n");
    } else {
      cells.SetAttr(MakeAttr(15, bg >= 0 && bg <= 7 ? bg : 0));
      cells.ClearWindow();
    }
    ShowStatusLine(door);
    door.local.Present();
  }
  RunStepBoundary(door);
}

}  // namespace

void ClearScreen(Door& door, int16_t& bg) { ClearWholeScreen(door, bg); }

void ClearScreen(Door& door, int bgValue) {
  int16_t bg = static_cast<int16_t>(bgValue);
  ClearWholeScreen(door, bg);
}

void ClearToEol(Door& door, int16_t row, int16_t col, int16_t bg) {
  if (row < 1 || row > kLastTextRow || col < 1 || col > kLastColumn) return;
  DoorSession& s = door.session;
  const std::string sequence = AnsiColourPair(door, 15, bg) + "\x1b[0K";

  if (s.screenDisplay) {
    door.local.Cells().SetCursor(row, col);
    // No line end after it: on row 23 it would scroll the text window, and the
    // local cursor is put back below anyway.
    door.local.WriteConsole(sequence);
  }
  if (!s.localMode) {
    std::string empty;
    WriteText(door, empty, {.row = row, .col = col});
    SendToCaller(door, sequence);
  }
  std::string empty;
  WriteText(door, empty, {});
  door.local.Cells().SetCursor(s.cursorRow, s.cursorColumn);
  door.local.Present();
  RunStepBoundary(door);
}

}  // namespace hw
