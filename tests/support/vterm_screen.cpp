#include "support/vterm_screen.hpp"

#include <vterm.h>

#include <cstdint>
#include <stdexcept>

#include "console/cp437.hpp"

namespace hwtest {

namespace {

std::string CellText(const VTermScreenCell& cell) {
  if (cell.chars[0] == 0) return " ";
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    hw::AppendUtf8(text, cell.chars[i]);
  }
  return text;
}

// Palette index of a colour: indexed colours as they are, RGB ones matched
// against the terminal's 16-colour palette, the defaults as white on black.
int PaletteIndex(VTerm* vt, VTermScreen* screen, VTermColor colour, int fallback) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  VTermState* state = vterm_obtain_state(vt);
  for (int i = 0; i < 16; ++i) {
    VTermColor entry;
    vterm_state_get_palette_color(state, i, &entry);
    vterm_screen_convert_color_to_rgb(screen, &entry);
    if (entry.rgb.red == colour.rgb.red && entry.rgb.green == colour.rgb.green &&
        entry.rgb.blue == colour.rgb.blue) {
      return i;
    }
  }
  return fallback;
}

// ANSI palette order (red 1, blue 4) to PC colour order (blue 1, red 4); the
// bright half maps the same way.
int PcColour(int paletteIndex) {
  constexpr int kToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (paletteIndex < 0 || paletteIndex > 15) return paletteIndex;
  return kToPc[paletteIndex & 7] + (paletteIndex & 8);
}

}  // namespace

VtermScreen::VtermScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  if (vt_ == nullptr) throw std::runtime_error("vterm_new failed");
  // The door sends CP437 bytes, one per cell. libvterm's 8-bit mode would take
  // bytes 128-159 as C1 controls and print the others through a 7-bit set, and
  // Latin-1 code points 128-159 upset its cursor, so Feed hands each byte above
  // 127 over as the UTF-8 of the character a PC terminal shows for it.
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::Feed(std::string_view bytes) {
  if (utf8Terminal_) {
    if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
    return;
  }
  std::string utf8;
  utf8.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) hw::AppendUtf8(utf8, b < 0x80 ? b : hw::Cp437ToUnicode(b));
  if (!utf8.empty()) vterm_input_write(vt_, utf8.data(), utf8.size());
}

std::string VtermScreen::Row(int row) const {
  std::string text = Text(row, 1, cols_);
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string VtermScreen::Text(int row, int col, int len) const {
  std::string text;
  for (int c = col; c < col + len && c <= cols_; ++c) text += CellAt(row, c).text;
  return text;
}

VCell VtermScreen::CellAt(int row, int col) const {
  VCell out;
  if (row < 1 || row > rows_ || col < 1 || col > cols_) return out;
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  out.text = CellText(cell);
  out.bold = cell.attrs.bold != 0;
  out.blink = cell.attrs.blink != 0;
  out.reverse = cell.attrs.reverse != 0;
  out.fg = PaletteIndex(vt_, screen_, cell.fg, 7);
  out.bg = PaletteIndex(vt_, screen_, cell.bg, 0);
  if (out.bold && out.fg < 8) out.fg += 8;
  out.pcFg = PcColour(out.fg);
  out.pcBg = PcColour(out.bg);
  return out;
}

int VtermScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtermScreen::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

std::string VtermScreen::TakeAnswers() {
  std::string answers;
  char buf[256];
  size_t n;
  while ((n = vterm_output_read(vt_, buf, sizeof buf)) > 0) answers.append(buf, n);
  return answers;
}

}  // namespace hwtest
