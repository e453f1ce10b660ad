/*
 * Checks the two sysop rows, 24 and 25, which the door draws below the caller's window, and the
 * minutes it works out for them. A test changes fields of the session, has the door draw on the
 * local cell screen and compares rows or cells; the time tests read the session's minute fields
 * instead. The expected figures rest on the call the fixture sets up: logon at 13:50, door start
 * at 14:00, clock at 14:03 and 45 minutes left. The clock is fake, so time passes where a test
 * moves it.
 */
#include "screen/status_line.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "screen_fixture.hpp"

namespace hwtest {
namespace {

// A row of 80 blanks with texts put in at 1-based columns.
class RowBuilder {
 public:
  // Columns count from 1, so col must be at least 1. The text replaces as many characters as it
  // has, which keeps the row at 80 as long as it ends by column 80; a text that ran past it would
  // lengthen the row and fail the comparison.
  RowBuilder& Put(int col, const std::string& text) {
    row_.replace(static_cast<size_t>(col - 1), text.size(), text);
    return *this;
  }
  const std::string& Text() const { return row_; }

 private:
  std::string row_ = std::string(80, ' ');
};

class StatusLineTest : public ScreenTest {
 protected:
  StatusLineTest() {
    hw::DoorSession& s = door.session;
    s.nodeNumber = 7;
    s.baudText = "2400";
    s.errorCorrecting = true;
    s.userName = "JOHN DOE";
    s.programTitle = "ZQ TRIVIA ";
    s.programVersion = "Version 1.0";
    s.dropFileKind = hw::kDropDoorSys;
    s.logonTime = "13:50";
    // The same moment as logonTime, in minutes since midnight (830): the row shows the text, while
    // the minutes used are counted from the number.
    s.logonMinute = 13 * 60 + 50;
    s.minutesLeft = 45;
    s.lastCallDate = "03-20-26";
    s.startSecurityLevel = 10;
    s.securityLevel = 20;
    s.timesOn = 5;
    s.totalUploads = 3;
    s.totalDownloads = 4;
    s.cursorRow = 6;
    s.cursorColumn = 12;
    StartDoorMinutesAgo(3);  // at 14:00; the clock stands at 14:03
  }

  // The door started `minutes` ago: the clock read then, and time has passed.
  void StartDoorMinutesAgo(int minutes) {
    // The step back moves the time of day without counting as time in the door; the advance after
    // it does count. With 3 minutes at 14:03 the door starts at 14:00 and the clock ends at 14:03
    // again.
    clock.StepWallMs(-minutes * 60'000);
    hw::StartDoorClock(door);
    clock.AdvanceMs(minutes * 60'000);
  }
};

// The minutes follow from the fixture: used is 843 - 830 = 13, from the logon to now, and
// remaining is 45 - 3 = 42, because minutesLeft is what the caller had when the door started.
TEST_F(StatusLineTest, StatusLineLayout) {
  hw::ShowStatusLine(door);

  EXPECT_EQ(LocalRow(24), RowBuilder()
                              .Put(1, "7 (2400E) JOHN DOE")
                              .Put(29, "ZQ TRIVIA Version 1.0")
                              .Put(71, " 13")
                              .Put(75, "13:50")
                              .Text());
  EXPECT_EQ(LocalRow(25), RowBuilder()
                              .Put(1, "G (03-20-26)")
                              .Put(15, "Sec(10)=20")
                              .Put(27, "Times On= 5   Up:Dn=3:4")
                              .Put(60, "HOME=Help")
                              .Put(71, " 42")
                              .Put(75, "14:03")
                              .Text());
  EXPECT_EQ(LocalCell(24, 1).attr, hw::MakeAttr(14, 4));
  EXPECT_EQ(LocalCell(24, 2).attr, hw::MakeAttr(14, 4));
  for (int col : {3, 40, 80}) EXPECT_EQ(LocalCell(24, col).attr, hw::MakeAttr(0, 7)) << col;
  EXPECT_EQ(LocalCell(25, 80).attr, hw::MakeAttr(0, 7));

  // Drawing below the window must not disturb the door's own output: the window is rows 1 to 23
  // again and the cursor is at the session's row 6, column 12, where the next text belongs.
  const hw::CellScreen& cells = door.local.Cells();
  EXPECT_EQ(cells.WindowTop(), 1);
  EXPECT_EQ(cells.WindowBottom(), 23);
  EXPECT_EQ(cells.CursorRow(), 6);
  EXPECT_EQ(cells.CursorCol(), 12);
  EXPECT_TRUE(cells.CursorVisible());
  EXPECT_EQ(cells.Attr(), hw::MakeAttr(15, 0));
  EXPECT_FALSE(door.session.sysopHelpShown);
  EXPECT_EQ(Received(), "");  // nothing of it reaches the caller
}

// One change to the fixture's session and the piece of a row it must give, compared from a 1-based
// row and column for the length of expected.
struct PieceCase {
  const char* name;
  std::function<void(hw::DoorSession&)> change;
  int row, col;
  std::string expected;
};

TEST_F(StatusLineTest, StatusLinePieces) {
  // A 30-letter name fills columns 11 to 40 after "7 (2400E) ", so with two blanks the title
  // starts in column 43 instead of 29. A logon minute of 843 - 1000 + 1440 = 1283 is later than
  // the clock's 843, so it counts as the day before: 843 - 1283 + 1440 = 1000 minutes used.
  const PieceCase cases[] = {
      {"two-digit node has no blank", [](auto& s) { s.nodeNumber = 12; }, 24, 1, "12(2400E)"},
      {"no E in local mode",
       [](auto& s) {
         // errorCorrecting is still true from the fixture, so the missing E comes from local mode.
         s.localMode = true;
         s.baudText = "LOCAL";
       },
       24, 1, "7 (LOCAL) "},
      {"no E without error correction", [](auto& s) { s.errorCorrecting = false; }, 24, 3,
       "(2400) "},
      {"long name pushes the title right", [](auto& s) { s.userName = std::string(30, 'N'); }, 24,
       41, "  ZQ TRIVIA"},
      {"four-digit minutes used start in column 70",
       [](auto& s) { s.logonMinute = 843 - 1000 + 1440; }, 24, 69, " 1000 13:50"},
      {"PCBoard sysop flag in column 74",
       [](auto& s) {
         s.dropFileKind = hw::kDropPcboardSys;
         s.sysopFlag = "X";
       },
       24, 71, " 13X13:50"},
      {"no ANSI shows A", [](auto& s) { s.ansiGraphics = false; }, 25, 1, "A ("},
      {"two-digit times on", [](auto& s) { s.timesOn = 12; }, 25, 27, "Times On=12  Up"},
      {"three-digit times on", [](auto& s) { s.timesOn = 999; }, 25, 27, "Times On=999  Up"},
      {"thousands", [](auto& s) { s.timesOn = 1234; }, 25, 27, "Times On=1,234  Up"},
      {"ten thousands", [](auto& s) { s.timesOn = 12345; }, 25, 27, "Times On=12,345  Up"},
      {"negative times on", [](auto& s) { s.timesOn = -3; }, 25, 27, "Times On=-3   Up"},
      {"four-digit minutes remaining", [](auto& s) { s.minutesLeft = 1003; }, 25, 69,
       " 1000 14:03"},
  };
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Drawing also updates the time fields, so the whole session is put back after the case, not
    // just the field it changed.
    hw::DoorSession saved = door.session;
    c.change(door.session);
    hw::ShowStatusLine(door);
    EXPECT_EQ(LocalRow(c.row).substr(static_cast<size_t>(c.col - 1), c.expected.size()),
              c.expected);
    door.session = saved;
  }
}

// The flag sits alone in column 74, between the minutes used and the logon time, and the blink
// must not spill over to column 75.
TEST_F(StatusLineTest, SysopFlagBlinks) {
  door.session.dropFileKind = hw::kDropUsersSys;
  door.session.sysopFlag = "N";
  hw::ShowStatusLine(door);
  EXPECT_EQ(LocalCell(24, 74).attr, hw::MakeAttr(0, 7, true));
  EXPECT_EQ(LocalCell(24, 75).attr, hw::MakeAttr(0, 7));
}

TEST_F(StatusLineTest, TimeFieldsAcrossMidnight) {
  struct Case {
    const char* name;
    int hour, minute;
    int16_t doorStart, logon, left, adjust;
    int16_t current, inDoor, used, remaining;
  };
  // A start or logon later than the clock belongs to the day before. In the first case 00:10
  // becomes 10 + 1440 = 1450, so 1450 - 1430 = 20 minutes in the door. A positive adjust takes
  // minutes, 45 - 3 - 10 = 32, and a negative one gives them. The result is held between 0 and
  // 32767: 30 + 5 - 40 = -5 shows as 0.
  const Case cases[] = {
      {"door started before midnight", 0, 10, 1430, 1420, 60, 0, 1450, 20, 30, 40},
      {"logon before midnight, door after", 0, 10, 5, 1420, 60, 0, 10, 5, 30, 55},
      {"time given back but used up", 14, 40, 840, 830, 30, -5, 880, 40, 50, 0},
      {"time taken", 14, 3, 840, 830, 45, 10, 843, 3, 13, 32},
      // a time left held at the top of its range, with minutes given
      {"unlimited time given more", 14, 3, 843, 830, 32767, -10, 843, 0, 13, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock.Set({2026, 3, 21, c.hour, c.minute, 0, 0});
    // The first case goes back 1450 - 1430 = 20 minutes from 00:10, to 23:50 the evening before,
    // which is minute 1430.
    StartDoorMinutesAgo(c.current - c.doorStart);
    hw::DoorSession& s = door.session;
    ASSERT_EQ(s.doorStartMinute, c.doorStart);
    s.logonMinute = c.logon;
    s.minutesLeft = c.left;
    s.timeAdjust = c.adjust;
    hw::UpdateTimeFields(door);
    EXPECT_EQ(s.currentMinute, c.current);
    EXPECT_EQ(s.minutesInDoor, c.inDoor);
    EXPECT_EQ(s.minutesUsed, c.used);
    EXPECT_EQ(s.minutesRemaining, c.remaining);
  }
}

// A step of the time of day (NTP, the sysop, daylight saving) takes no minutes
// from the caller and gives none: the minutes in the door are real minutes.
TEST_F(StatusLineTest, TimeFieldsCountRealMinutesThroughClockSteps) {
  const struct {
    const char* name;
    int64_t stepMs;
  } steps[] = {{"back 1 s", -1'000},       {"back 2 s", -2'000},
               {"back 5 s", -5'000},       {"back an hour (autumn)", -3'600'000},
               {"forward 30 s", 30'000},   {"forward an hour (spring)", 3'600'000},
               {"back a day", -86'400'000}};
  for (const auto& c : steps) {
    SCOPED_TRACE(c.name);
    clock.Set({2026, 3, 29, 1, 50, 0, 0});
    StartDoorMinutesAgo(5);  // at 01:45
    // The step falls between two stretches of five real minutes, so a count taken from the time of
    // day would be off by the step.
    clock.StepWallMs(c.stepMs);
    clock.AdvanceMs(5 * 60'000);
    hw::UpdateTimeFields(door);
    const hw::DoorSession& s = door.session;
    EXPECT_EQ(s.minutesInDoor, 10);
    EXPECT_EQ(s.minutesUsed, 715 + 10);  // logon 13:50 to the start at 01:45, then the door
    EXPECT_EQ(s.minutesRemaining, 45 - 10);
  }
}

// The call's last figures are taken once: what the drop file is written with
// is what the call log says, however long the way out takes.
TEST_F(StatusLineTest, SettledTimeFieldsStay) {
  // Without settling, the ten further minutes would make these 13 and 32 when the status line is
  // drawn.
  hw::SettleTimeFields(door);
  clock.AdvanceMs(10 * 60'000);
  hw::ShowStatusLine(door);
  EXPECT_EQ(door.session.minutesInDoor, 3);
  EXPECT_EQ(door.session.minutesRemaining, 42);
}

TEST_F(StatusLineTest, KeyHelpForOtherBbses) {
  door.session.printerOn = true;
  door.session.callerAlarm = true;
  hw::ShowSysopKeys(door);

  EXPECT_TRUE(door.session.sysopHelpShown);
  EXPECT_EQ(LocalRow(24), RowBuilder()
                              .Put(1,
                                   "7  \x18 = Add Time     \x19 = Subtract Time     \x1a = Add "
                                   "Level     \x1b = Subtract Level ")
                              .Text());
  EXPECT_EQ(LocalRow(25),
            RowBuilder()
                .Put(1,
                     "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display  "
                     "F10=Chat")
                .Text());
  EXPECT_EQ(LocalCell(24, 1).attr, hw::MakeAttr(14, 4));
  EXPECT_EQ(LocalCell(24, 3).attr, hw::MakeAttr(0, 7));
  EXPECT_EQ(door.local.Cells().CursorRow(), 6);
  EXPECT_EQ(door.local.Cells().WindowBottom(), 23);

  // The same call switches back: a second one puts the status line in place of the key help.
  hw::ShowSysopKeys(door);
  EXPECT_FALSE(door.session.sysopHelpShown);
  EXPECT_EQ(LocalRow(25).substr(59, 9), "HOME=Help");
}

TEST_F(StatusLineTest, KeyHelpForPcboardFillsTheRow) {
  door.session.dropFileKind = hw::kDropPcboardSys;
  door.session.nodeNumber = 12;
  door.session.pageBell = true;
  hw::ShowSysopKeys(door);
  EXPECT_EQ(LocalRow(24),
            RowBuilder()
                .Put(1,
                     "12ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = "
                     "Level+   \x1b = Level-")
                .Text());
  // Index 10 is column 11, just after "F3=Print". The bell set above shows as Y, the printer left
  // off as N.
  EXPECT_EQ(LocalRow(25).substr(10, 15), "[N]  F4=Page[Y]");
}

TEST_F(StatusLineTest, WithoutScreenDisplayOnlyTheFieldsChange) {
  // With the display off the minutes are still worked out and the help flag still flips, but rows
  // 24 and 25 stay blank.
  door.session.screenDisplay = false;
  hw::ShowStatusLine(door);
  EXPECT_EQ(door.session.minutesRemaining, 42);
  hw::ShowSysopKeys(door);
  EXPECT_TRUE(door.session.sysopHelpShown);
  hw::ShowSysopKeys(door);
  EXPECT_FALSE(door.session.sysopHelpShown);
  EXPECT_EQ(LocalRow(24), std::string(80, ' '));
  EXPECT_EQ(LocalRow(25), std::string(80, ' '));
}

}  // namespace
}  // namespace hwtest
