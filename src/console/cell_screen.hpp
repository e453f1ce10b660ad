#pragma once
// The local PC text screen: 80 x 25 cells of character and attribute, a cursor
// that can be hidden, a text window (the rows that teletype output scrolls), and
// the BIOS-style operations the door uses on it. Rows and columns are 1-based.
//
// Attribute byte: bits 0-3 foreground 0..15, bits 4-6 background 0..7, bit 7 blink.
#include <array>
#include <cstdint>
#include <string_view>

namespace hw {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class CellScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr int kCells = kRows * kCols;

  CellScreen();

  Cell At(int row, int col) const;
  // BIOS write of one character and attribute at a position; the cursor stays.
  void WriteCell(int row, int col, uint8_t ch, uint8_t attr);

  void SetCursor(int row, int col);  // limited to the screen
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  void SetCursorVisible(bool visible);
  bool CursorVisible() const { return cursorVisible_; }

  // Text window: teletype output and scrolling stay within rows top..bottom.
  void SetWindow(int top, int bottom);
  int WindowTop() const { return winTop_; }
  int WindowBottom() const { return winBottom_; }

  // Current attribute for teletype output and clearing.
  void SetAttr(uint8_t attr) { attr_ = attr; }
  uint8_t Attr() const { return attr_; }

  // BIOS teletype output at the cursor: CR, LF (scrolls at the window bottom),
  // BS (one left, no erase), BEL (nothing on screen), other bytes stored as they
  // are with the current attribute; wraps from column 80 to the next line.
  void Teletype(uint8_t ch);
  // Fills the window with blanks in the current attribute; cursor to its top left.
  void ClearWindow();
  // Blanks from (row, col) to the end of that row in the current attribute.
  void ClearToEndOfLine(int row, int col);
  // Scrolls the window up one line, the new bottom line blank in the current attribute.
  void ScrollWindowUp();
  // Writes bytes as cells from (row, col) along the row with one attribute, cut at
  // column 80; the cursor stays and nothing scrolls (for the status rows).
  void WriteText(int row, int col, std::string_view bytes, uint8_t attr);

  // The 2000 cells as words (character low byte, attribute high byte), row by row.
  std::array<uint16_t, kCells> Copy() const;

  // Grows on every change; the sysop console redraws only when it moved.
  uint64_t Version() const { return version_; }

 private:
  Cell& CellAt(int row, int col) { return cells_[(row - 1) * kCols + (col - 1)]; }
  void LineFeed();
  void Changed() { ++version_; }

  std::array<Cell, kCells> cells_;
  int row_ = 1, col_ = 1;
  bool cursorVisible_ = true;
  int winTop_ = 1, winBottom_ = kRows;
  uint8_t attr_ = 0x07;
  uint64_t version_ = 0;
};

uint8_t MakeAttr(int fg, int bg, bool blink = false);

}  // namespace hw
