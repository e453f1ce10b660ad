/*
 * Interprets a byte stream as ANSI output and applies it to a CellScreen. Write lends the driver's
 * colour to the screen and feeds the parser, which calls back for each plain byte, sent to
 * Teletype, and each complete CSI sequence, looked up in a table of handlers. Cursor handlers rely
 * on SetCursor to limit positions to the screen. Colour flags and the saved cursor persist between
 * writes.
 */
#include "console/console_device.hpp"

#include <algorithm>

namespace hw {

namespace {

// ANSI colour order (black red green yellow blue magenta cyan white) to PC order.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Parameter i, or def when it is missing; 0 counts as missing, as for every
// cursor sequence of the driver.
int Param(const std::vector<int>& p, size_t i, int def) {
  return i < p.size() && p[i] > 0 ? p[i] : def;
}

}  // namespace

// Maps final bytes to handlers; Csi scans it linearly, and a final byte without an entry has no
// effect.
const ConsoleDevice::CsiEntry ConsoleDevice::kCsiTable[] = {
    {'H', &ConsoleDevice::CursorPosition}, {'f', &ConsoleDevice::CursorPosition},
    {'A', &ConsoleDevice::CursorUp},       {'B', &ConsoleDevice::CursorDown},
    {'C', &ConsoleDevice::CursorRight},    {'D', &ConsoleDevice::CursorLeft},
    {'s', &ConsoleDevice::SaveCursor},     {'u', &ConsoleDevice::RestoreCursor},
    {'J', &ConsoleDevice::EraseDisplay},   {'K', &ConsoleDevice::EraseLine},
    {'m', &ConsoleDevice::SelectGraphics},
};

// The callbacks capture this, so the parser is tied to this object's address; a copied device
// would hold callbacks that still act on the original.
ConsoleDevice::ConsoleDevice(CellScreen& screen)
    : screen_(screen),
      parser_(AnsiSink{
          .print = [this](uint8_t b) { screen_.Teletype(b); },
          .csi = [this](const std::vector<int>& p, char final) { Csi(p, final); },
      }) {}

uint8_t ConsoleDevice::Attr() const {
  int fg = fg_, bg = bg_;
  // Swaps before bold is added, so bold brightens whichever colour ends up in front: the default 7
  // on 0 with reverse and bold becomes 8 on 7, attribute 0x78.
  if (reverse_) std::swap(fg, bg);
  return MakeAttr(fg | (bold_ ? 8 : 0), bg, blink_);
}

// The driver keeps its own colour: the screen's attribute (what the door's own
// local text output uses) is put back after each write.
void ConsoleDevice::Write(std::string_view bytes) {
  const uint8_t screenAttr = screen_.Attr();
  screen_.SetAttr(Attr());
  parser_.Feed(bytes);
  screen_.SetAttr(screenAttr);
}

void ConsoleDevice::Csi(const Params& params, char final) {
  for (const CsiEntry& entry : kCsiTable) {
    if (entry.final == final) {
      (this->*entry.apply)(params);
      return;
    }
  }
}

void ConsoleDevice::CursorPosition(const Params& p) {
  screen_.SetCursor(Param(p, 0, 1), Param(p, 1, 1));
}

void ConsoleDevice::CursorUp(const Params& p) {
  screen_.SetCursor(screen_.CursorRow() - Param(p, 0, 1), screen_.CursorCol());
}

void ConsoleDevice::CursorDown(const Params& p) {
  screen_.SetCursor(screen_.CursorRow() + Param(p, 0, 1), screen_.CursorCol());
}

void ConsoleDevice::CursorRight(const Params& p) {
  screen_.SetCursor(screen_.CursorRow(), screen_.CursorCol() + Param(p, 0, 1));
}

void ConsoleDevice::CursorLeft(const Params& p) {
  screen_.SetCursor(screen_.CursorRow(), screen_.CursorCol() - Param(p, 0, 1));
}

void ConsoleDevice::SaveCursor(const Params&) {
  savedRow_ = screen_.CursorRow();
  savedCol_ = screen_.CursorCol();
}

void ConsoleDevice::RestoreCursor(const Params&) { screen_.SetCursor(savedRow_, savedCol_); }

void ConsoleDevice::EraseDisplay(const Params& p) {
  if (p.size() == 1 && p[0] == 2) screen_.ClearWindow();
}

void ConsoleDevice::EraseLine(const Params& p) {
  // A missing parameter (-1) and an explicit 0 both mean erase to the end of the line; other modes
  // are ignored.
  if (p.size() == 1 && p[0] <= 0)
    screen_.ClearToEndOfLine(screen_.CursorRow(), screen_.CursorCol());
}

void ConsoleDevice::SelectGraphics(const Params& p) {
  // Parameters apply in order, so 0;1;31 resets, sets bold, then maps red to PC colour 4, giving
  // attribute 0x0C.
  for (int v : p) {
    if (v <= 0) {
      bold_ = blink_ = reverse_ = false;
      fg_ = 7;
      bg_ = 0;
    } else if (v == 1) {
      bold_ = true;
    } else if (v == 5) {
      blink_ = true;
    } else if (v == 7) {
      reverse_ = true;
    } else if (v >= 30 && v <= 37) {
      fg_ = kAnsiToPc[v - 30];
    } else if (v >= 40 && v <= 47) {
      bg_ = kAnsiToPc[v - 40];
    }
  }
  // Write set the attribute only once, before feeding, so it is renewed here for the bytes that
  // follow in the same write.
  screen_.SetAttr(Attr());
}

}  // namespace hw
