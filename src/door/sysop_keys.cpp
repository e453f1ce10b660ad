#include "door/sysop_keys.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "console/cell_screen.hpp"
#include "console/keys.hpp"
#include "door/call_log.hpp"
#include "door/door_exit.hpp"
#include "screen/clearing.hpp"
#include "screen/status_line.hpp"
#include "screen/text_output.hpp"

namespace hw {
namespace {

constexpr int16_t kTimeStepMinutes = 5;
constexpr int kStatusRowTop = 24, kStatusRowBottom = 25;

// Minutes and levels stay inside their fields however often a key is pressed.
int16_t AddMinutes(int16_t value, int delta) {
  const int sum = value + delta;
  return static_cast<int16_t>(std::clamp<int>(sum, std::numeric_limits<int16_t>::min(),
                                              std::numeric_limits<int16_t>::max()));
}

int32_t AddLevel(int32_t value, int delta) {
  const int64_t sum = static_cast<int64_t>(value) + delta;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// F3, F4 and F7 flip a switch and always show the key help with the new marks.
void ToggleSwitch(Door& door, bool& flag) {
  flag = !flag;
  door.session.sysopHelpShown = false;
  ShowSysopKeys(door);
}

// Alt-N and Alt-X: the PCBoard "next" and "exit to DOS" marks, set and cleared.
void ToggleSysopFlag(Door& door, const char* mark) {
  DoorSession& s = door.session;
  if (s.dropFileKind == kDropPcboardSys || s.dropFileKind == kDropUsersSys) {
    s.sysopFlag = s.sysopFlag == mark ? " " : mark;
  }
  if (s.screenDisplay) ShowStatusLine(door);
}

// F9: the sysop can blank the local screen; turning it back on redraws only the
// status area, and the session text comes back as new text is written.
void ToggleLocalDisplay(Door& door) {
  DoorSession& s = door.session;
  CellScreen& cells = door.local.Cells();
  const uint8_t whiteOnBlack = MakeAttr(7, 0);
  if (!s.screenDisplay) {
    s.screenDisplay = true;
    cells.SetWindow(1, CellScreen::kRows);
    const uint8_t statusAttr = MakeAttr(0, 7);
    for (int row = kStatusRowTop; row <= kStatusRowBottom; ++row) {
      for (int col = 1; col <= CellScreen::kCols; ++col) cells.WriteCell(row, col, ' ', statusAttr);
    }
    cells.SetAttr(whiteOnBlack);
    cells.SetWindow(1, kLastTextRow);
    cells.SetCursor(1, 1);
    cells.SetCursorVisible(true);
    ShowStatusLine(door);
  } else {
    s.screenDisplay = false;
    cells.SetWindow(1, CellScreen::kRows);
    cells.SetAttr(whiteOnBlack);
    cells.SetCursor(1, 1);
    cells.SetCursorVisible(false);
    cells.ClearWindow();
  }
  door.local.Present();
}

struct CellColours {
  int16_t fg = 0, bg = 0;
  bool blink = false;
  bool operator==(const CellColours&) const = default;
};

CellColours ColoursOf(uint16_t cell) {
  const uint8_t attr = static_cast<uint8_t>(cell >> 8);
  return {.fg = static_cast<int16_t>(attr & 15),
          .bg = static_cast<int16_t>((attr >> 4) & 7),
          .blink = (attr & 0x80) != 0};
}

void SendRun(Door& door, const std::string& run, const CellColours& colours,
             int16_t newlineAfter = 0) {
  DisplayText(door, run,
              {.fg = colours.fg,
               .bg = colours.bg,
               .blink = static_cast<int16_t>(colours.blink ? 1 : 0),
               .newlineAfter = newlineAfter});
}

}  // namespace

void DispatchSysopKey(Door& door, uint16_t keyCode) {
  DoorSession& s = door.session;
  switch (keyCode) {
    case kKeyUp:
      s.timeAdjust = AddMinutes(s.timeAdjust, -kTimeStepMinutes);
      ShowStatusLine(door);
      break;
    case kKeyDown:
      s.timeAdjust = AddMinutes(s.timeAdjust, kTimeStepMinutes);
      ShowStatusLine(door);
      break;
    case kKeyRight:
      s.securityLevel = AddLevel(s.securityLevel, 1);
      ShowStatusLine(door);
      break;
    case kKeyLeft:
      s.securityLevel = AddLevel(s.securityLevel, -1);
      ShowStatusLine(door);
      break;
    case kKeyHome:
      ShowSysopKeys(door);
      break;
    case kKeyF3:
      ToggleSwitch(door, s.printerOn);
      break;
    case kKeyF4:
      ToggleSwitch(door, s.pageBell);
      break;
    case kKeyF5:
      SysopShell(door);
      break;
    case kKeyF7:
      ToggleSwitch(door, s.callerAlarm);
      break;
    case kKeyF8:
      door.callEnd = kEndedBySysop;
      // Out at once: nothing the caller's terminal still holds back (XOFF) is
      // waited for, the goodbye lines included.
      door.serial.DiscardOutput();
      door.caller.Forget();  // what was dropped never reached the terminal
      CloseDoor(door, "Y");
    case kKeyF9:
      ToggleLocalDisplay(door);
      break;
    case kKeyF10:
      if (!s.chatActive) SysopChat(door);
      break;
    case kKeyAltN:
      ToggleSysopFlag(door, "N");
      break;
    case kKeyAltX:
      ToggleSysopFlag(door, "X");
      break;
    case kKeyEsc:
      if (s.chatActive) s.inputText = s.esc;
      break;
    default:
      break;
  }
}

// Rebuilds rows 1 to 23 on both screens from a copy: runs of cells in the same
// colours go out as one text.
void RepaintScreen(Door& door, const ScreenCopy& copy) {
  ClearScreen(door, 0);
  CellColours previous = ColoursOf(copy[0]);
  previous.blink = false;
  std::string run;
  for (int row = 1; row <= kLastTextRow; ++row) {
    for (int col = 1; col <= CellScreen::kCols; ++col) {
      const uint16_t cell = copy[(row - 1) * CellScreen::kCols + (col - 1)];
      const char ch = static_cast<char>(cell & 0xFF);
      const CellColours colours = ColoursOf(cell);
      if (colours == previous) {
        run += ch;
      } else {
        SendRun(door, run, previous);
        SendRun(door, std::string(1, ch), colours);
        run.clear();
      }
      previous = colours;
    }
    SendRun(door, run, previous, row < kLastTextRow ? 1 : 0);
    run.clear();
  }
  // The sysop's screen gets the cells themselves: a run that fills a row to
  // column 80 moves the console's cursor on to the next row before the line
  // end, which would scroll the local text window.
  if (door.session.screenDisplay) {
    CellScreen& cells = door.local.Cells();
    for (int row = 1; row <= kLastTextRow; ++row) {
      for (int col = 1; col <= CellScreen::kCols; ++col) {
        const uint16_t cell = copy[(row - 1) * CellScreen::kCols + (col - 1)];
        cells.WriteCell(row, col, static_cast<uint8_t>(cell & 0xFF),
                        static_cast<uint8_t>(cell >> 8));
      }
    }
    door.local.Present();
  }
}

HeldScreen HoldCallerScreen(Door& door) {
  HeldScreen held;
  SaveScreen(door, held.copy);
  held.row = door.session.cursorRow;
  held.col = door.session.cursorColumn;
  held.typed = door.session.inputText;
  return held;
}

void GiveCallerScreenBack(Door& door, const HeldScreen& held) {
  DoorSession& s = door.session;
  RepaintScreen(door, held.copy);
  s.cursorRow = held.row;
  s.cursorColumn = held.col;
  DisplayText(door, "", {.row = held.row, .col = held.col});
  s.inputText = held.typed;
}

}  // namespace hw
