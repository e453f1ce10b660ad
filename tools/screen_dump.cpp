/*
 * Plays a screen file's bytes through the console device onto an in-memory screen, then prints the
 * cells row by row, first as text and, if asked, as attributes.
 */
#include "screen_dump.hpp"

#include "console/cell_screen.hpp"
#include "console/console_device.hpp"
#include "text_encoding.hpp"

namespace zqtool {
namespace {

using hw::CellScreen;

std::string TextRow(const CellScreen& screen, int row) {
  std::string bytes;
  for (int col = 1; col <= CellScreen::kCols; ++col)
    bytes += static_cast<char>(screen.At(row, col).ch);
  // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased and an empty line stays.
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  return Cp437GlyphsToUtf8(bytes);
}

std::string AttrRow(const CellScreen& screen, int row) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (int col = 1; col <= CellScreen::kCols; ++col) {
    // High four bits first, so 0x1F prints as "1F".
    const uint8_t attr = screen.At(row, col).attr;
    hex += kHex[attr >> 4];
    hex += kHex[attr & 0x0F];
  }
  return hex;
}

}  // namespace

std::string DumpScreen(std::string_view bytes, bool attrs) {
  CellScreen screen;
  screen.SetWindow(1, CellScreen::kRows);
  hw::ConsoleDevice console(screen);
  console.Write(bytes);
  std::string out;
  for (int row = 1; row <= CellScreen::kRows; ++row) out += TextRow(screen, row) + "\n";
  if (attrs) {
    out += "\n";
    for (int row = 1; row <= CellScreen::kRows; ++row) out += AttrRow(screen, row) + "\n";
  }
  return out;
}

}  // namespace zqtool
