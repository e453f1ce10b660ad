#pragma once
// Small local-machine helpers: waits in timer ticks, banner letters, the local
// backspace, colour attributes, the screen copy, the file test.
#include <array>
#include <cstdint>
#include <string>

#include "screen/door.hpp"

namespace hw {

// count x 18 ticks of the PC timer (18.2 per second): about 0.99 s per count.
// Blocks in the clock's wait; when stopOnLocalKey, a sysop key ends it early
// (the key is consumed). Runs the step boundary afterwards.
void WaitSeconds(Door& door, int16_t count, bool stopOnLocalKey = false);
// How long WaitSeconds(count) waits, in milliseconds.
int64_t WaitLengthMs(int16_t count);
// Each character as an 8 x 8 block of fill characters (full block when fill is
// empty) from (row, col); cells of clear pixels are left as they are.
void DrawBigText(Door& door, const std::string& text, const std::string& fill, int16_t row,
                 int16_t col, uint8_t attr);
// Steps the local cursor back one cell (to column 80 of the row above from
// column 1), blanks it, and reports the blanked cell.
void LocalBackspace(Door& door, int16_t& row, int16_t& col);
uint8_t PackAttribute(int16_t fg, int16_t bg);
void UnpackAttribute(uint8_t attr, int16_t& fg, int16_t& bg);
// The 2000 cells of the local screen.
using ScreenCopy = std::array<uint16_t, 2000>;
void SaveScreen(Door& door, ScreenCopy& copy);
// -1 when the file can be opened for reading, else 0 (a directory gives 0).
int16_t FileExists(const std::string& name);

}  // namespace hw
