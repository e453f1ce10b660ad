#pragma once
// The console output device with its ANSI driver, as DOS gives it to programs
// that write to "CONS:": bytes are interpreted and applied to the cell screen.
// Supported: cursor position (H, f), cursor up/down/right/left with and without
// counts (A B C D), save/restore cursor (s u), colour (m: 0 1 5 7 30-37 40-47),
// clear screen (2J, cursor home), clear to end of line (K). Anything else is
// consumed without effect; other bytes go through BIOS teletype output.
#include <string_view>

#include "platform/ansi_parser.hpp"
#include "platform/cell_screen.hpp"

namespace hw {

class ConsoleDevice {
 public:
  explicit ConsoleDevice(CellScreen& screen);
  void Write(std::string_view bytes);

 private:
  void Csi(const std::vector<int>& params, char final);
  CellScreen& screen_;
  AnsiParser parser_;
  int savedRow_ = 1, savedCol_ = 1;
  bool bold_ = false, blink_ = false, reverse_ = false;
  int fg_ = 7, bg_ = 0;
};

}  // namespace hw
