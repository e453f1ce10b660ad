// F10: sysop and caller type to each other; every chat line is an ordinary
// call of the input routine, so the time checks and the other sysop keys keep
// working during the chat.
#include <string>

#include "console/cell_screen.hpp"
#include "door/input.hpp"
#include "door/pause_prompts.hpp"
#include "door/sysop_keys.hpp"
#include "platform/clock.hpp"
#include "screen/clearing.hpp"
#include "screen/status_line.hpp"
#include "screen/text_output.hpp"

namespace hw {
namespace {

const InputOptions kChatLine{.maxLength = 0,
                             .timeoutSeconds = 0,
                             .echoFg = 10,
                             .echoBg = 0,
                             .returnAtMax = 1,
                             .prompt = "",
                             .promptFg = 11,
                             .promptBg = 0,
                             .promptRow = 0,
                             .promptCol = 0,
                             .echo = 1};

}  // namespace

void SysopChat(Door& door) {
  DoorSession& s = door.session;
  const bool displayWas = s.screenDisplay;
  s.screenDisplay = true;
  const HeldScreen held = HoldCallerScreen(door);

  ClearScreen(door, 0);
  const LocalTime opened = door.clock.Now();
  DisplayText(door, "Sysop CHAT active at " + HourMinuteText(opened),
              {.fg = 15, .bg = 0, .newlineAfter = 1});
  // The chat's minutes, given back below, are counted on the steady clock.
  const int64_t startMinute = MinuteStartSteadyMs(opened, door.clock.SteadyMs());
  s.chatActive = true;
  s.cursorRow = 3;
  s.cursorColumn = 1;

  for (;;) {
    door.local.Cells().SetCursor(s.cursorRow, s.cursorColumn);
    if (s.inputText == s.esc) break;
    GetInput(door, kChatLine);
  }

  s.inputText.clear();
  NewLines(door, 2);
  const LocalTime closed = door.clock.Now();
  DisplayText(door, "Sysop CHAT ended at " + HourMinuteText(closed),
              {.fg = 15, .bg = 0, .newlineAfter = 1});
  s.timeAdjust =
      static_cast<int16_t>(s.timeAdjust - MinutesSince(startMinute, door.clock.SteadyMs()));
  ShowStatusLine(door);
  s.chatActive = false;
  s.screenDisplay = displayWas;
  if (!s.screenDisplay) {
    CellScreen& cells = door.local.Cells();
    cells.SetAttr(MakeAttr(7, 0));
    cells.SetWindow(1, CellScreen::kRows);
    cells.ClearWindow();
    door.local.Present();
  }

  PressEnter(door);
  GiveCallerScreenBack(door, held);
}

}  // namespace hw
