#pragma once
// The sysop's local screen as the door sees it: the cell screen, the console
// device that interprets ANSI output onto it, and the terminal that shows it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "console/cell_screen.hpp"
#include "console/console_device.hpp"
#include "console/local_terminal.hpp"

namespace hw {

class LocalDisplay {
 public:
  explicit LocalDisplay(std::unique_ptr<LocalTerminal> terminal);

  CellScreen& Cells() { return cells_; }
  const CellScreen& Cells() const { return cells_; }
  // Output through the console device ("CONS:"): ANSI sequences are interpreted.
  void WriteConsole(std::string_view bytes);
  // Pushes the changed cells to the sysop's terminal; does nothing when no cell
  // changed since the last call and the terminal needs no redraw. Call it on
  // every turn of a waiting loop.
  void Present();
  LocalTerminal& Terminal() { return *terminal_; }
  // Puts another terminal in front of the one shown on (it gets the old one to
  // pass on to), e.g. the one that also serves monitors.
  void WrapTerminal(
      const std::function<std::unique_ptr<LocalTerminal>(std::unique_ptr<LocalTerminal>)>& wrap);

 private:
  CellScreen cells_;
  ConsoleDevice console_;
  std::unique_ptr<LocalTerminal> terminal_;
  uint64_t presentedVersion_ = 0;
};

}  // namespace hw
