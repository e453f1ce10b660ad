/*
 * Joins the cell screen, its ANSI device and a terminal, passing cells on only when the version
 * moved or the terminal asks.
 */
#include "console/local_display.hpp"

#include <utility>

namespace hw {

LocalDisplay::LocalDisplay(std::unique_ptr<LocalTerminal> terminal)
    : console_(cells_), terminal_(std::move(terminal)) {
  if (!terminal_) terminal_ = MakeHeadlessTerminal();
  presentedVersion_ = cells_.Version();
}

void LocalDisplay::WrapTerminal(
    const std::function<std::unique_ptr<LocalTerminal>(std::unique_ptr<LocalTerminal>)>& wrap) {
  // terminal_ is empty while wrap runs, and wrap must return a terminal, since Present
  // dereferences it unchecked.
  terminal_ = wrap(std::move(terminal_));
}

void LocalDisplay::WriteConsole(std::string_view bytes) { console_.Write(bytes); }

void LocalDisplay::Present() {
  if (cells_.Version() == presentedVersion_ && !terminal_->NeedsRedraw()) return;
  presentedVersion_ = cells_.Version();
  terminal_->Present(cells_);
}

}  // namespace hw
