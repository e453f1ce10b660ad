#include "screen/status_line.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/cell_screen.hpp"
#include "platform/clock.hpp"
#include "platform/name_for_others.hpp"
#include "platform/numbers.hpp"

namespace hw {

namespace {

constexpr int kStatusRow = 24;
constexpr int kInfoRow = 25;

const uint8_t kNodeAttr = MakeAttr(14, 4);
const uint8_t kBarAttr = MakeAttr(0, 7);
const uint8_t kBlinkBarAttr = MakeAttr(0, 7, true);

// Writes the status rows cell by cell, the way the local screen's own text
// output does it (the bytes 24-27 stay arrow glyphs), moving on like a cursor.
// Text running past column 80 is dropped.
class StatusPen {
 public:
  explicit StatusPen(CellScreen& cells) : cells_(cells) {}
  StatusPen& At(int row, int col) {
    row_ = row;
    col_ = col;
    return *this;
  }
  StatusPen& Colour(uint8_t attr) {
    attr_ = attr;
    return *this;
  }
  StatusPen& Write(std::string_view text) {
    cells_.WriteText(row_, col_, text, attr_);
    col_ += static_cast<int>(text.size());
    return *this;
  }
  int Column() const { return col_; }

 private:
  CellScreen& cells_;
  int row_ = kStatusRow, col_ = 1;
  uint8_t attr_ = kBarAttr;
};

std::string NodeText(int16_t node) { return PlainNumber(node) + (node < 10 ? " " : ""); }

// Three places, or four once the value needs them, so the number always ends
// in column 73.
void WriteMinutes(StatusPen& pen, int row, int16_t minutes) {
  if (minutes > 999) {
    pen.At(row, 70).Write(PadLeft(PlainNumber(minutes), 4));
  } else {
    pen.At(row, 71).Write(PadLeft(PlainNumber(minutes), 3));
  }
}

std::string WithThousandsComma(int value) {
  std::string digits = PlainNumber(value);
  if (digits.size() > 3) digits.insert(digits.size() - 3, ",");
  return digits;
}

std::string TimesOnText(int16_t timesOn) {
  if (timesOn >= 1000) return WithThousandsComma(timesOn);
  if (timesOn >= 10) return PlainNumber(timesOn);
  return NumberText(timesOn);
}

std::string YesNo(bool on) { return on ? "Y" : "N"; }

bool PcboardKind(int16_t kind) { return kind == kDropPcboardSys || kind == kDropUsersSys; }

// Both status variants start the same way: the window opened to the full
// screen, the cursor hidden on row 24, both rows blanked in black on white.
StatusPen BeginBottomRows(Door& door) {
  CellScreen& cells = door.local.Cells();
  cells.SetWindow(1, CellScreen::kRows);
  cells.SetCursor(kStatusRow, 1);
  cells.SetCursorVisible(false);
  StatusPen pen(cells);
  const std::string blanks(CellScreen::kCols, ' ');
  pen.Colour(kBarAttr).At(kStatusRow, 1).Write(blanks).At(kInfoRow, 1).Write(blanks);
  return pen;
}

void EndBottomRows(Door& door) {
  CellScreen& cells = door.local.Cells();
  cells.SetWindow(1, kLastTextRow);
  cells.SetAttr(MakeAttr(15, 0));
  cells.SetCursor(door.session.cursorRow, door.session.cursorColumn);
  cells.SetCursorVisible(true);
  door.local.Present();
}

void UpdateTimeFieldsAt(DoorSession& s, int64_t steadyMs) {
  const int64_t inDoor = MinutesSince(s.doorStartSteadyMs, steadyMs);
  // Past midnight the current minute goes on beyond 1440, as the minutes
  // before the door (logon to start, both times of day) wrap at midnight.
  s.minutesInDoor = static_cast<int16_t>(std::min<int64_t>(inDoor, INT16_MAX));
  s.currentMinute = static_cast<int16_t>(std::min<int64_t>(s.doorStartMinute + inDoor, INT16_MAX));
  s.minutesUsed = static_cast<int16_t>(
      std::min<int64_t>(MinutesBetween(s.logonMinute, s.doorStartMinute) + inDoor, INT16_MAX));
  int remaining = s.minutesLeft - s.timeAdjust - s.minutesInDoor;
  // A time left at the top of its range (an "unlimited" caller) with minutes
  // given stays at the top rather than wrapping to an expired call.
  s.minutesRemaining = static_cast<int16_t>(std::clamp(remaining, 0, int{INT16_MAX}));
}

void DrawStatusLine(Door& door, const LocalTime& now) {
  DoorSession& s = door.session;
  s.sysopHelpShown = false;
  StatusPen pen = BeginBottomRows(door);

  pen.At(kStatusRow, 1).Colour(kNodeAttr).Write(NodeText(s.nodeNumber));
  std::string link = "(" + s.baudText;
  if (!s.localMode && s.errorCorrecting) link += "E";
  pen.Colour(kBarAttr).Write(link + ") " + NameForOthers(s.userName));

  const std::string title = s.programTitle + s.programVersion;
  int titleCol = (79 - static_cast<int>(title.size())) / 2;
  if (titleCol < pen.Column()) titleCol = pen.Column() + 2;
  pen.At(kStatusRow, titleCol).Write(title);

  WriteMinutes(pen, kStatusRow, s.minutesUsed);
  if (PcboardKind(s.dropFileKind)) {
    pen.At(kStatusRow, 74).Colour(kBlinkBarAttr).Write(s.sysopFlag).Colour(kBarAttr);
  }
  pen.At(kStatusRow, 75).Write(s.logonTime);

  pen.At(kInfoRow, 1).Write(s.ansiGraphics ? "G" : "A");
  if (door.serial.charset() == Charset::kUtf8) pen.Write("U");  // the caller gets UTF-8
  pen.At(kInfoRow, 3).Write("(" + s.lastCallDate + ")  ");
  // The level the caller came in with, then the current one, so the sysop sees
  // what the arrow keys changed.
  pen.At(kInfoRow, 15)
      .Write("Sec(" + PlainNumber(s.startSecurityLevel) + ")=" + PlainNumber(s.securityLevel));
  pen.At(kInfoRow, 27).Write("Times On=" + TimesOnText(s.timesOn));
  pen.Write("  Up:Dn=" + PlainNumber(s.totalUploads) + ":" + PlainNumber(s.totalDownloads));
  pen.At(kInfoRow, 60).Write("HOME=Help");
  WriteMinutes(pen, kInfoRow, s.minutesRemaining);
  pen.At(kInfoRow, 75).Write(HourMinuteText(now));

  EndBottomRows(door);
}

void DrawKeyHelp(Door& door) {
  DoorSession& s = door.session;
  StatusPen pen = BeginBottomRows(door);

  pen.At(kStatusRow, 1).Colour(kNodeAttr).Write(NodeText(s.nodeNumber)).Colour(kBarAttr);
  if (PcboardKind(s.dropFileKind)) {
    pen.Write(
        "ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   "
        "\x1b = Level-");
  } else {
    pen.Write(
        " \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     "
        "\x1b = Subtract Level ");
  }

  pen.At(kInfoRow, 1)
      .Write("  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat");
  pen.At(kInfoRow, 12).Write(YesNo(s.printerOn));
  pen.At(kInfoRow, 24).Write(YesNo(s.pageBell));
  pen.At(kInfoRow, 47).Write(YesNo(s.callerAlarm));

  EndBottomRows(door);
}

}  // namespace

void StartDoorClock(Door& door) {
  const LocalTime now = door.clock.Now();
  const int64_t steady = door.clock.SteadyMs();
  door.session.doorStartMinute = static_cast<int16_t>(MinuteOfDay(now));
  door.session.doorStartSteadyMs = MinuteStartSteadyMs(now, steady);
}

void UpdateTimeFields(Door& door) {
  if (!door.timeFieldsSettled) UpdateTimeFieldsAt(door.session, door.clock.SteadyMs());
}

void SettleTimeFields(Door& door) {
  UpdateTimeFields(door);
  door.timeFieldsSettled = true;
}

void ShowStatusLine(Door& door) {
  UpdateTimeFields(door);
  if (door.session.screenDisplay) DrawStatusLine(door, door.clock.Now());
}

void ShowSysopKeys(Door& door) {
  DoorSession& s = door.session;
  if (!s.sysopHelpShown) {
    s.sysopHelpShown = true;
    if (s.screenDisplay) DrawKeyHelp(door);
  } else {
    s.sysopHelpShown = false;
    if (s.screenDisplay) ShowStatusLine(door);
  }
}

}  // namespace hw
