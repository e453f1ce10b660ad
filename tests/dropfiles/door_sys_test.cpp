// DOOR.SYS read from files as BBSes write them, and written back with only the
// door's fields changed.
#include <gtest/gtest.h>

#include <functional>

#include "drop_test_util.hpp"
#include "dropfiles/drop_files.hpp"
#include "platform/errors.hpp"

namespace {

using hwtest::AnyLines;
using hwtest::CrLfLines;
using hwtest::FixtureBytes;
using hwtest::JoinLines;
using hwtest::SessionFor;
using hwtest::TempDir;
using hwtest::TestContext;

TEST(DoorSys, ReadsTheCallerFromA52LineFile) {
  TempDir dir;
  hw::DoorSession s = SessionFor(dir, "DOOR.SYS", FixtureBytes("door_sys_52.txt"));
  hw::ReadDoorSys(s, TestContext());
  EXPECT_EQ(s.dropFileKind, hw::kDropDoorSys);
  EXPECT_EQ(s.userName, "John Q Caller");
  EXPECT_EQ(s.minutesLeft, 45);
  EXPECT_EQ(s.securityLevel, 110);
  EXPECT_EQ(s.comPort, 2);
  EXPECT_EQ(s.comPortText, "COM2:");
  EXPECT_EQ(s.nodeNumber, 3);
  EXPECT_EQ(s.baudText, "19200");
  EXPECT_EQ(s.lockedRateText, "38400");
  EXPECT_FALSE(s.localMode);
  EXPECT_TRUE(s.ansiEnabled);
  EXPECT_EQ(s.graphicsMode, "GR");
  EXPECT_TRUE(s.screenDisplay);
  EXPECT_FALSE(s.printerOn);
  EXPECT_EQ(s.userRecordNumber, 27);
  EXPECT_FALSE(s.isSysop);
  EXPECT_EQ(s.lastCallDate, "12-21-92");
  EXPECT_EQ(s.logonTime, "14:05");
  EXPECT_EQ(s.logonMinute, 14 * 60 + 5);
  EXPECT_EQ(s.aliasName, "Cap'n J\x82");  // bytes above 127 kept as they are
  EXPECT_EQ(s.totalKDown, 7800);
  EXPECT_EQ(s.messagesLeft, 9);
  EXPECT_TRUE(s.extraDropLines.empty());
}

// Line 44 in 12-hour form (ENiGMA½ writes 03:47 at 15:47) is read as the
// logon 12 hours later when the time read lies 12 hours or more before the
// door's start; a 24-hour time within the last 12 hours stands; the line is
// written back as read.
TEST(DoorSys, ALogonTimeInTwelveHourFormIsReadAsTheLatestOne) {
  struct Case {
    int nowHour, nowMinute;
    const char* line44;
    int logonMinute;
  };
  // The distance is measured backwards over midnight. At 15:47 the time 03:47 lies exactly 12
  // hours back and becomes 15:47; at 12:40 the time 12:20 lies 20 minutes back and stands. At 0:10
  // the time 23:50 is also 20 minutes back, but 11:50 is 12 hours 20 minutes back and becomes
  // 23:50.
  const Case cases[] = {
      {15, 47, "03:47", 15 * 60 + 47}, {15, 51, "03:47", 15 * 60 + 47},
      {13, 5, "01:00", 13 * 60},       {0, 30, "12:20", 20},
      {12, 40, "12:20", 12 * 60 + 20}, {14, 20, "14:05", 14 * 60 + 5},
      {9, 0, "08:30", 8 * 60 + 30},    {0, 10, "23:50", 23 * 60 + 50},
      {0, 10, "11:50", 23 * 60 + 50},  {3, 0, "00:40", 40},
  };
  const std::string original = FixtureBytes("door_sys_52.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line44) + " at " + std::to_string(c.nowHour) + ":" +
                 std::to_string(c.nowMinute));
    TempDir dir;
    std::vector<std::string> lines = AnyLines(original);
    lines[43] = c.line44;
    hw::DoorSession s = SessionFor(dir, "DOOR.SYS", JoinLines(lines, "\r\n"));
    // One context serves both calls, so the reader and the writer see the same time of day.
    hw::DropContext ctx = TestContext();
    ctx.now.hour = c.nowHour;
    ctx.now.minute = c.nowMinute;
    hw::ReadDoorSys(s, ctx);
    EXPECT_EQ(s.logonMinute, c.logonMinute);
    hw::WriteDoorSys(s, ctx);
    // Only logonMinute holds the corrected time; the file keeps the text it came with.
    EXPECT_EQ(AnyLines(dir.Read("DOOR.SYS"))[43], c.line44);
  }
}

TEST(DoorSys, WritesBackOnlyTheDoorsFields) {
  TempDir dir;
  const std::string original = FixtureBytes("door_sys_52.txt");
  hw::DoorSession s = SessionFor(dir, "DOOR.SYS", original);
  hw::ReadDoorSys(s, TestContext());
  // The four fields set here are the ones whose new values must reach the file.
  s.minutesRemaining = 31;
  s.screenDisplay = false;
  s.printerOn = true;
  s.securityLevel = 120;
  hw::WriteDoorSys(s, TestContext());

  std::vector<std::string> expected = AnyLines(original);
  expected[5] = "N";     // line 6, screen display
  expected[6] = "Y";     // line 7, printer
  expected[14] = "120";  // line 15, security level
  expected[16] = "12-21-92";
  expected[18] = "31";  // line 19, minutes remaining (line 18 stays)
  EXPECT_EQ(CrLfLines(dir.Read("DOOR.SYS")), expected);
}

TEST(DoorSys, ShortFormWithLfEndsIsReadTrimmedAndWrittenBackShort) {
  TempDir dir;
  hw::DoorSession s = SessionFor(dir, "DOOR.SYS", FixtureBytes("door_sys_32.txt"));
  hw::ReadDoorSys(s, TestContext());
  EXPECT_EQ(s.userName, "Mary Local");
  EXPECT_EQ(s.comPort, 1);
  EXPECT_TRUE(s.mainDirPath.empty());
  EXPECT_EQ(s.logonTime, "14:20");  // no line 44: the door's start
  EXPECT_EQ(s.logonMinute, 14 * 60 + 20);
  s.minutesRemaining = 45;
  hw::WriteDoorSys(s, TestContext());
  // Written back with the LF ends it was read with.
  const std::vector<std::string> lines = AnyLines(dir.Read("DOOR.SYS"));
  EXPECT_EQ(dir.Read("DOOR.SYS").find('\r'), std::string::npos);
  // The writer must not pad this file to 52 lines. The check is an ASSERT because the indexes
  // below would run past a shorter vector.
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[9], "Mary Local");
  EXPECT_EQ(lines[31], "06/15/70");
}

TEST(DoorSys, LongFileKeepsItsLengthAndTheLinesPastLine52) {
  TempDir dir;
  std::vector<std::string> lines = AnyLines(FixtureBytes("door_sys_52.txt"));
  lines[32] = "";  // no main directory, yet the file is the long form
  lines.push_back("WWIV-EXTRA 1");
  // The blanks around the text must survive, though the reader trims the lines it understands.
  lines.push_back("  extra two  ");
  hw::DoorSession s = SessionFor(dir, "DOOR.SYS", JoinLines(lines, "\r\n"));
  hw::ReadDoorSys(s, TestContext());
  s.minutesRemaining = 45;
  hw::WriteDoorSys(s, TestContext());
  lines[16] = "12-21-92";
  EXPECT_EQ(CrLfLines(dir.Read("DOOR.SYS")), lines);
}

// One line of the file changed from the fixture, what the reader makes of it,
// and what the writer puts back there.
struct LineCase {
  // Becomes part of the test's name, so gtest needs it to be unique and made of letters, digits or
  // underscores.
  const char* name;
  // Counted from 1, as in the file; the test subtracts 1 for the vector.
  int line;
  std::string text;
  // Runs after the read and before the write, so it sees the session just as the reader left it.
  std::function<void(const hw::DoorSession&)> check;
  // Differs from text where the writer puts its own form in place of what it read.
  std::string written;
};

// Holds no state; it only ties the LineCase parameter to the test.
class DoorSysLine : public testing::TestWithParam<LineCase> {};

TEST_P(DoorSysLine, ReadsAndWritesBack) {
  const LineCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> lines = AnyLines(FixtureBytes("door_sys_52.txt"));
  lines[c.line - 1] = c.text;
  hw::DoorSession s = SessionFor(dir, "DOOR.SYS", JoinLines(lines, "\r\n"));
  hw::ReadDoorSys(s, TestContext());
  c.check(s);
  s.minutesRemaining = 45;
  hw::WriteDoorSys(s, TestContext());
  // If the file came back too short, at() throws and the test fails, where [] would read past the
  // end.
  EXPECT_EQ(CrLfLines(dir.Read("DOOR.SYS")).at(c.line - 1), c.written);
}

// Four cases come back changed: slashes turn into dashes, "gr" into "GR", a lower-case "y" into
// "N", and " 1 " loses its blanks. The "y" does so because it is read as false, so the session
// says the display is off. The other cases must return their text exactly, including the odd port
// forms and the fraction in 2712.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoorSysLine,
    testing::Values(
        LineCase{"SlashDate", 17, "01/02/93",
                 [](const hw::DoorSession& s) { EXPECT_EQ(s.lastCallDate, "01-02-93"); },
                 "01-02-93"},
        LineCase{"ShortDateKeptAsWritten", 17, "20",
                 [](const hw::DoorSession& s) { EXPECT_EQ(s.lastCallDate, "20"); }, "20"},
        LineCase{"LowerGr", 20, "gr", [](const hw::DoorSession& s) { EXPECT_TRUE(s.ansiEnabled); },
                 "GR"},
        LineCase{"Rip", 20, "RIP", [](const hw::DoorSession& s) { EXPECT_TRUE(s.ansiEnabled); },
                 "RIP"},
        LineCase{"Ng", 20, "NG", [](const hw::DoorSession& s) { EXPECT_FALSE(s.ansiEnabled); },
                 "NG"},
        LineCase{"LowerY", 6, "y", [](const hw::DoorSession& s) { EXPECT_FALSE(s.screenDisplay); },
                 "N"},
        LineCase{"PortZero", 1, "COM0:",
                 [](const hw::DoorSession& s) {
                   // Port 0 is a local logon, so the rate in baudText gives way to the word LOCAL,
                   // while the port line itself is written back as read.
                   EXPECT_EQ(s.comPort, 0);
                   EXPECT_TRUE(s.localMode);
                   EXPECT_EQ(s.baudText, "LOCAL");
                 },
                 "COM0:"},
        LineCase{"PortSixteen", 1, "COM16:",
                 [](const hw::DoorSession& s) {
                   // Port 16 is outside the range the reader takes and is treated like COM0, not
                   // as an error.
                   EXPECT_EQ(s.comPort, 0);
                   EXPECT_EQ(s.baudText, "LOCAL");
                   // The rate that LOCAL displaces in baudText is still to be found here.
                   EXPECT_EQ(s.connectRateText, "19200");
                 },
                 "COM16:"},
        // Port lines as writers write them: lower case, no colon, digits alone,
        // NUL padding after the port, a local logon by name.
        LineCase{"LowerCasePort", 1,
                 "com3:", [](const hw::DoorSession& s) { EXPECT_EQ(s.comPort, 3); }, "com3:"},
        LineCase{"PortWithoutColon", 1, "COM3",
                 [](const hw::DoorSession& s) { EXPECT_EQ(s.comPort, 3); }, "COM3"},
        LineCase{"PortDigitsAlone", 1, "3",
                 [](const hw::DoorSession& s) { EXPECT_EQ(s.comPort, 3); }, "3"},
        LineCase{"PortNulPadded", 1, std::string("COM3:\0\0", 7),
                 [](const hw::DoorSession& s) { EXPECT_EQ(s.comPort, 3); },
                 std::string("COM3:\0\0", 7)},
        LineCase{"PortLocal", 1, "LOCAL",
                 [](const hw::DoorSession& s) { EXPECT_TRUE(s.localMode); }, "LOCAL"},
        LineCase{"RateAsRead", 2, "0", [](const hw::DoorSession& s) { EXPECT_EQ(s.baudText, "0"); },
                 "0"},
        LineCase{"SysopRecord", 26, " 1 ", [](const hw::DoorSession& s) { EXPECT_TRUE(s.isSysop); },
                 "1"},
        LineCase{"SecondsLeftAsRead", 18, "2712.5",
                 [](const hw::DoorSession& s) { EXPECT_EQ(s.minutesLeft, 45); }, "2712.5"}),
    [](const testing::TestParamInfo<LineCase>& test) { return std::string(test.param.name); });

TEST(DoorSys, FindsALowerCaseFileAndReportsAMissingOne) {
  TempDir dir;
  dir.Write("door.sys", FixtureBytes("door_sys_52.txt"));
  hw::DoorSession s;
  // The name differs in case from the file on disk, so on a case-sensitive file system the reader
  // has to search for it.
  s.dropFilePath = dir.File("DOOR.SYS");
  hw::ReadDoorSys(s, TestContext());
  EXPECT_EQ(s.userName, "John Q Caller");
  s.minutesRemaining = 12;
  hw::WriteDoorSys(s, TestContext());
  // Reading the lower-case name shows that the writer updated the existing file and did not leave
  // its result in a second one named DOOR.SYS.
  EXPECT_EQ(CrLfLines(dir.Read("door.sys")).at(18), "12");

  hw::DoorSession missing;
  // The folder NODE9 does not exist either.
  missing.dropFilePath = dir.File("NODE9/DOOR.SYS");
  try {
    hw::ReadDoorSys(missing, TestContext());
    FAIL() << "no error for a missing DOOR.SYS";
  } catch (const hw::MissingDropFile& e) {
    EXPECT_EQ(e.lineTag, 30);
  }
}

TEST(DoorSys, BadLinesAreRunTimeErrorsOfTheReader) {
  struct Bad {
    int line;
    std::string text;
    int16_t error;
  };
  // 40000 is above 32767 and overflows, as does port 99999. The last case has a CR LF inside its
  // text, so it puts one more line into the file than the others.
  for (const Bad& b :
       {Bad{1, "CO", hw::kErrIllegalFunctionCall}, Bad{1, "", hw::kErrIllegalFunctionCall},
        // a line that is no port is no local session either
        Bad{1, "COMX:", hw::kErrIllegalFunctionCall}, Bad{1, "3rd", hw::kErrIllegalFunctionCall},
        Bad{1, "\xB0\xB1\xB2\xDB", hw::kErrIllegalFunctionCall},
        // a name line with nothing to show is no caller; time left must be a number
        Bad{10, "", hw::kErrIllegalFunctionCall},
        Bad{10, std::string("\0\0\0", 3), hw::kErrIllegalFunctionCall},
        Bad{19, "", hw::kErrIllegalFunctionCall}, Bad{19, "lots", hw::kErrIllegalFunctionCall},
        Bad{4, "40000", hw::kErrOverflow}, Bad{1, "COM99999:", hw::kErrOverflow},
        // past what a text line may hold: whichever error, not a crash
        Bad{15, std::string(100000, '9'), 0}, Bad{50, std::string(1 << 20, 'x'), 0},
        Bad{50, std::string(60000, 'x') + "\r\n" + std::string(1 << 20, 'x'),
            hw::kErrOutOfStringSpace}}) {
    TempDir dir;
    std::vector<std::string> lines = AnyLines(FixtureBytes("door_sys_52.txt"));
    lines[b.line - 1] = b.text;
    hw::DoorSession s = SessionFor(dir, "DOOR.SYS", JoinLines(lines, "\r\n"));
    // Only RuntimeError is caught; an exception of another type ends the test as a failure.
    try {
      hw::ReadDoorSys(s, TestContext());
      ADD_FAILURE() << "line " << b.line << " accepted";
    } catch (const hw::RuntimeError& e) {
      // An error of 0 means that any number will do, but the tag below is still checked.
      if (b.error != 0) {
        EXPECT_EQ(e.number, b.error) << "line " << b.line;
      }
      EXPECT_EQ(e.lineTag, 30);
    }
  }
}

}  // namespace
