#include "screen/local_video.hpp"

#include "console/cell_screen.hpp"
#include "console/font8x8.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "screen/door_wait.hpp"
#include "screen/text_output.hpp"

namespace hw {

namespace {

constexpr int64_t kTicksPerCount = 18;
constexpr uint8_t kFullBlock = 219;

}  // namespace

// count x 18 ticks at 18.2 ticks per second, in milliseconds (rounded).
int64_t WaitLengthMs(int16_t count) { return (count * kTicksPerCount * 10'000 + 91) / 182; }

void WaitSeconds(Door& door, int16_t count, bool stopOnLocalKey) {
  if (count <= 0) return;
  const int64_t total = WaitLengthMs(count);
  const int64_t start = door.clock.SteadyMs();
  bool watchLine = true;
  for (;;) {
    // Measured on the steady clock, so a wait cut short by a signal is resumed
    // and neither midnight nor a step of the time of day changes its length.
    const int64_t elapsed = door.clock.SteadyMs() - start;
    if (elapsed >= total) break;
    const WaitSeen seen = DoorWait(door, {.lineHangUp = watchLine,
                                          .sysopKeys = stopOnLocalKey,
                                          .timeoutMs = static_cast<int>(total - elapsed)});
    if (seen.signalled) break;  // the step boundary below ends the call
    if (seen.sysopKey) {
      // A key, or a keyboard that is gone: either ends the wait.
      NextSysopKey(door);
      break;
    }
    if (seen.lineHungUp) {
      // The caller hung up: the carrier-loss step ends the call now rather
      // than when the wait is over. Where it is not armed the wait goes on,
      // no longer watching the line.
      door.serial.CarrierLost();
      RunStepBoundary(door);
      watchLine = false;
    }
  }
  RunStepBoundary(door);
}

void DrawBigText(Door& door, const std::string& text, const std::string& fill, int16_t row,
                 int16_t col, uint8_t attr) {
  if (text.empty()) return;
  const uint8_t fillCh = fill.empty() ? kFullBlock : static_cast<uint8_t>(fill[0]);
  CellScreen& cells = door.local.Cells();
  for (int r = 0; r < 8; ++r) {
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t bits = GlyphRows(static_cast<uint8_t>(text[i]))[r];
      for (int b = 0; b < 8; ++b) {
        if ((bits & (0x80 >> b)) == 0) continue;
        const int64_t y = row + r;
        const int64_t x = col + 8 * static_cast<int64_t>(i) + b;
        if (y < 1 || y > CellScreen::kRows || x < 1 || x > CellScreen::kCols) continue;
        cells.SetCursor(static_cast<int>(y), static_cast<int>(x));
        cells.WriteCell(static_cast<int>(y), static_cast<int>(x), fillCh, attr);
      }
    }
  }
  door.local.Present();
}

void LocalBackspace(Door& door, int16_t& row, int16_t& col) {
  CellScreen& cells = door.local.Cells();
  int r = cells.CursorRow();
  int c = cells.CursorCol();
  if (c > 1) {
    --c;
  } else if (r > 1) {
    --r;
    c = CellScreen::kCols;
  }
  cells.SetCursor(r, c);
  cells.Teletype(' ');
  row = static_cast<int16_t>(r);
  col = static_cast<int16_t>(c);
  door.local.Present();
}

uint8_t PackAttribute(int16_t fg, int16_t bg) {
  int attr = (fg & 15) + 16 * (bg & 15);
  if (fg & 16) attr |= 128;
  return static_cast<uint8_t>(attr & 0xFF);
}

void UnpackAttribute(uint8_t attr, int16_t& fg, int16_t& bg) {
  fg = static_cast<int16_t>((attr & 15) + ((attr & 128) ? 16 : 0));
  bg = static_cast<int16_t>((attr >> 4) & 7);
}

void SaveScreen(Door& door, ScreenCopy& copy) { copy = door.local.Cells().Copy(); }

int16_t FileExists(const std::string& name) {
  // A DOS name ends at its first NUL byte.
  const std::string dosName = name.substr(0, name.find('\0'));
  if (dosName.empty()) return 0;
  return CanOpenForReading(dosName) ? -1 : 0;
}

}  // namespace hw
