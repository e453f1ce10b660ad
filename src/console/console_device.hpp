#pragma once
// The console output device with its ANSI driver, as DOS gives it to programs
// that write to "CONS:": bytes are interpreted and applied to the cell screen.
// Supported: cursor position (H, f), cursor up/down/right/left with and without
// counts (A B C D), save/restore cursor (s u), colour (m: 0 1 5 7 30-37 40-47),
// clear screen (2J, cursor home), clear to end of line (K). Anything else is
// consumed without effect; other bytes go through BIOS teletype output.
#include <string_view>

#include "console/ansi_parser.hpp"
#include "console/cell_screen.hpp"

namespace hw {

class ConsoleDevice {
 public:
  explicit ConsoleDevice(CellScreen& screen);
  void Write(std::string_view bytes);
  // The attribute the driver writes with (set by m).
  uint8_t Attr() const;

 private:
  using Params = std::vector<int>;
  struct CsiEntry {
    char final;
    void (ConsoleDevice::*apply)(const Params&);
  };
  static const CsiEntry kCsiTable[];

  void Csi(const Params& params, char final);
  void CursorPosition(const Params& p);
  void CursorUp(const Params& p);
  void CursorDown(const Params& p);
  void CursorRight(const Params& p);
  void CursorLeft(const Params& p);
  void SaveCursor(const Params& p);
  void RestoreCursor(const Params& p);
  void EraseDisplay(const Params& p);
  void EraseLine(const Params& p);
  void SelectGraphics(const Params& p);

  CellScreen& screen_;
  AnsiParser parser_;
  int savedRow_ = 1, savedCol_ = 1;
  bool bold_ = false, blink_ = false, reverse_ = false;
  int fg_ = 7, bg_ = 0;
};

}  // namespace hw
