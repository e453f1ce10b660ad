// Arbitrary bytes written to the ANSI console device in pieces: the parser's
// state carries across writes, every cell write stays on the 80 x 25 screen
// (AddressSanitizer sees any that does not), and the cursor and window stay
// within the screen after every write.
#include <cstddef>
#include <cstdint>

#include "console/cell_screen.hpp"
#include "console/console_device.hpp"
#include "fuzz_support.hpp"

namespace {

void CheckScreen(const hw::CellScreen& screen) {
  using hw::CellScreen;
  hwfuzz::Check(screen.CursorRow() >= 1 && screen.CursorRow() <= CellScreen::kRows,
                "cursor row outside 1..25");
  hwfuzz::Check(screen.CursorCol() >= 1 && screen.CursorCol() <= CellScreen::kCols,
                "cursor column outside 1..80");
  hwfuzz::Check(screen.WindowTop() >= 1 && screen.WindowTop() <= screen.WindowBottom() &&
                    screen.WindowBottom() <= CellScreen::kRows,
                "text window outside the screen");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hwfuzz::Input in(data, size);
  hw::CellScreen screen;
  // The door writes with the window at rows 1-23 as often as at the whole screen.
  const uint8_t top = in.Byte(), bottom = in.Byte();
  screen.SetWindow(1 + top % hw::CellScreen::kRows, 1 + bottom % hw::CellScreen::kRows);
  hw::ConsoleDevice console(screen);
  while (!in.Empty()) {
    // A length byte before each piece splits sequences at every possible place.
    const size_t length = in.Byte();
    console.Write(in.Take(length));
    CheckScreen(screen);
  }
  return 0;
}
