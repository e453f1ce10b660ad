// The colour-code markup on arbitrary texts with arbitrary colours, blink and
// suppress switch, on an ANSI and a plain call. The coloured form must parse on
// the console device, the plain form never grows, and suppressed markup is
// left as it was. The same text then goes through DisplayText with the markup
// on, at positions in and just outside the text area: the door's cursor stays
// in rows 1-23 and columns 1-80.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console_device.hpp"
#include "console/local_terminal.hpp"
#include "fuzz_support.hpp"
#include "platform/clock.hpp"
#include "screen/colour_codes.hpp"
#include "screen/door.hpp"
#include "screen/text_output.hpp"

namespace {

int16_t Int16(hwfuzz::Input& in) {
  const uint16_t low = in.Byte();
  return static_cast<int16_t>(low | (uint16_t{in.Byte()} << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static hw::FakeClock clock;
  static hw::Door door(clock, hw::MakeHeadlessTerminal());
  hwfuzz::Input in(data, size);
  const uint8_t switches = in.Byte();
  const int16_t fg = Int16(in), bg = Int16(in);
  const bool blink = switches & 1, suppress = switches & 2;
  door.session.ansiEnabled = switches & 4;
  const uint8_t row = in.Byte(), col = in.Byte(), layout = in.Byte();
  const std::string text(in.Rest());

  const hw::MarkupForms forms = hw::ApplyColourCodes(door, text, fg, bg, blink, suppress);
  hwfuzz::Check(forms.plain.size() <= text.size(), "plain form longer than the text");
  if (suppress) {
    hwfuzz::Check(forms.coloured == hw::BlinkingPair(door, fg, bg, blink) + text,
                  "suppressed markup was changed");
  }

  hw::CellScreen screen;
  hw::ConsoleDevice console(screen);
  console.Write(forms.coloured);
  hwfuzz::Check(screen.CursorRow() >= 1 && screen.CursorRow() <= hw::CellScreen::kRows &&
                    screen.CursorCol() >= 1 && screen.CursorCol() <= hw::CellScreen::kCols,
                "cursor left the screen");

  hw::DoorSession& session = door.session;
  session.screenDisplay = true;
  session.ansiGraphics = switches & 8;
  session.suppressColourCodes = suppress;
  hw::DisplayText(door, text,
                  {.fg = fg,
                   .bg = bg,
                   .blink = static_cast<int16_t>(blink),
                   .row = static_cast<int16_t>(row % 28 - 2),  // -2 to 25
                   .col = static_cast<int16_t>(col % 84 - 2),  // -2 to 81
                   .newlineAfter = static_cast<int16_t>(layout & 1),
                   .centre = static_cast<int16_t>((layout >> 1) & 1),
                   .caseMode = static_cast<int16_t>((layout >> 2) % 3 - 1),
                   .colourCodes = 1});
  hwfuzz::Check(session.cursorRow >= 1 && session.cursorRow <= 23, "cursorRow outside 1..23");
  hwfuzz::Check(session.cursorColumn >= 1 && session.cursorColumn <= 80,
                "cursorColumn outside 1..80");
  const hw::CellScreen& local = door.local.Cells();
  hwfuzz::Check(local.CursorRow() >= 1 && local.CursorRow() <= hw::CellScreen::kRows &&
                    local.CursorCol() >= 1 && local.CursorCol() <= hw::CellScreen::kCols,
                "the local cursor left the screen");
  return 0;
}
