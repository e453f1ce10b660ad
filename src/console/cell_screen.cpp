/*
 * Keeps the screen as one flat, row-by-row array of cells and applies teletype output, direct
 * writes, clearing and scrolling to it. Teletype stores at the cursor in the current attribute and
 * leaves line ends to LineFeed, which scrolls through ScrollWindowUp. WriteCell and WriteText
 * bring their own attribute and leave the cursor alone. Operations that alter cells or the cursor
 * end in Changed, so a reader can compare version numbers instead of cells.
 */
#include "console/cell_screen.hpp"

#include <algorithm>
#include <cstddef>

namespace hw {

namespace {

bool OnScreen(int row, int col) {
  return row >= 1 && row <= CellScreen::kRows && col >= 1 && col <= CellScreen::kCols;
}

// Where row (1-based) starts among the cells; row kRows + 1 is the end.
ptrdiff_t RowStart(int row) { return static_cast<ptrdiff_t>(row - 1) * CellScreen::kCols; }

constexpr uint8_t kBel = 7, kBs = 8, kLf = 10, kCr = 13;

}  // namespace

uint8_t MakeAttr(int fg, int bg, bool blink) {
  // Out-of-range colours are masked, not rejected. Foreground 14 on background 1 with blink gives
  // 0x0E | 0x10 | 0x80 = 0x9E.
  return static_cast<uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4) | (blink ? 0x80 : 0));
}

CellScreen::CellScreen() { cells_.fill(Cell{}); }

Cell CellScreen::At(int row, int col) const {
  if (!OnScreen(row, col)) return Cell{};
  return cells_[(row - 1) * kCols + (col - 1)];
}

void CellScreen::WriteCell(int row, int col, uint8_t ch, uint8_t attr) {
  if (!OnScreen(row, col)) return;
  CellAt(row, col) = Cell{ch, attr};
  Changed();
}

void CellScreen::WriteText(int row, int col, std::string_view bytes, uint8_t attr) {
  if (row < 1 || row > kRows) return;
  for (unsigned char ch : bytes) {
    if (col > kCols) break;
    // Columns left of the screen are skipped but still counted: text starting at column -1 first
    // shows its third byte, in column 1.
    if (col >= 1) CellAt(row, col) = Cell{ch, attr};
    ++col;
  }
  Changed();
}

void CellScreen::SetCursor(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  Changed();
}

void CellScreen::SetCursorVisible(bool visible) {
  if (visible == cursorVisible_) return;
  cursorVisible_ = visible;
  Changed();
}

void CellScreen::SetWindow(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, 1, kRows);
  if (top > bottom) std::swap(top, bottom);
  winTop_ = top;
  winBottom_ = bottom;
}

// A line feed scrolls only at the window's bottom row; below the window the
// cursor walks down to the last screen row and stops there, so output that
// strays onto the status rows never scrolls the door's text.
void CellScreen::LineFeed() {
  if (row_ == winBottom_) {
    ScrollWindowUp();
  } else if (row_ < kRows) {
    ++row_;
  }
}

void CellScreen::Teletype(uint8_t ch) {
  switch (ch) {
    case kCr:
      col_ = 1;
      break;
    case kLf:
      LineFeed();
      break;
    case kBs:
      if (col_ > 1) --col_;
      break;
    case kBel:
      // Returns before Changed, since a bell alters neither cells nor cursor.
      return;
    default:
      CellAt(row_, col_) = Cell{ch, attr_};
      // Wraps at once, so col_ never stays at 81 and the next CellAt is in range; a byte in column
      // 80 of the window's bottom row therefore scrolls immediately.
      if (++col_ > kCols) {
        col_ = 1;
        LineFeed();
      }
      break;
  }
  Changed();
}

void CellScreen::ClearWindow() {
  std::fill(cells_.begin() + RowStart(winTop_), cells_.begin() + RowStart(winBottom_ + 1),
            Cell{' ', attr_});
  row_ = winTop_;
  col_ = 1;
  Changed();
}

void CellScreen::ClearToEndOfLine(int row, int col) {
  if (!OnScreen(row, col)) return;
  std::fill(cells_.begin() + RowStart(row) + (col - 1), cells_.begin() + RowStart(row + 1),
            Cell{' ', attr_});
  Changed();
}

void CellScreen::ScrollWindowUp() {
  auto top = cells_.begin() + RowStart(winTop_);
  auto end = cells_.begin() + RowStart(winBottom_ + 1);
  // The ranges overlap; a forward copy works because the destination starts before the source. A
  // one-row window copies nothing and is only blanked.
  std::copy(top + kCols, end, top);
  std::fill(end - kCols, end, Cell{' ', attr_});
  Changed();
}

std::array<uint16_t, CellScreen::kCells> CellScreen::Copy() const {
  std::array<uint16_t, kCells> words{};
  for (int i = 0; i < kCells; ++i) {
    // An 'A' (0x41) with attribute 0x07 becomes 0x0741.
    words[i] = static_cast<uint16_t>(cells_[i].ch | (cells_[i].attr << 8));
  }
  return words;
}

}  // namespace hw
