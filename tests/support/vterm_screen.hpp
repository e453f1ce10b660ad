#pragma once
// What the caller sees: the bytes sent to the caller fed into a real terminal
// emulator (libvterm), with the screen read back by row and column.
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace hwtest {

struct VCell {
  std::string text;    // UTF-8 of the cell (a blank when empty)
  int fg = 7, bg = 0;  // palette index 0..15 (bold shown as fg + 8 for 0..7)
  // The same colours as the door's PC colour numbers (4 red, 1 blue, 14 yellow).
  int pcFg = 7, pcBg = 0;
  bool bold = false, blink = false, reverse = false;
};

class VtermScreen {
 public:
  explicit VtermScreen(int rows = 24, int cols = 80);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  // Feeds bytes as the caller's terminal receives them (CP437 bytes above 127
  // show as their PC characters, "\xc4" as U+2500, one cell each).
  void Feed(std::string_view bytes);
  // A terminal that speaks UTF-8: Feed then hands the bytes over as they are.
  void SetUtf8Terminal(bool utf8) { utf8Terminal_ = utf8; }
  // Row text (1-based), trailing blanks removed.
  std::string Row(int row) const;
  // Text of `len` cells from (row, col), 1-based.
  std::string Text(int row, int col, int len) const;
  VCell CellAt(int row, int col) const;
  int CursorRow() const;  // 1-based
  int CursorCol() const;
  // What the terminal answered (cursor-position reports), taken away.
  std::string TakeAnswers();

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, cols_;
  bool utf8Terminal_ = false;
};

}  // namespace hwtest
