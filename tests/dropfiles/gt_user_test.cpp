// GTUSER.BBS: the one line of words, access characters, the ";" last name.
#include <gtest/gtest.h>

#include "drop_test_util.hpp"
#include "dropfiles/drop_files.hpp"
#include "platform/errors.hpp"

namespace {

using hwtest::FixtureBytes;
using hwtest::SessionFor;
using hwtest::TempDir;
using hwtest::TestContext;

// The folder object is local and ends on return, so callers check only the fields of the session
// and do not write it back.
hw::DoorSession Read(const std::string& bytes) {
  TempDir dir;
  hw::DoorSession s = SessionFor(dir, "GTUSER.BBS", bytes);
  hw::ReadGtUser(s, TestContext());
  return s;
}

TEST(GtUser, ReadsTheCallersLine) {
  const hw::DoorSession s = Read(FixtureBytes("gtuser.bbs"));
  EXPECT_EQ(s.dropFileKind, hw::kDropGtUser);
  EXPECT_EQ(s.securityLevel, 52);  // "A"
  EXPECT_EQ(s.firstName, "JOHN");
  EXPECT_EQ(s.lastName, "CALLER");
  EXPECT_EQ(s.userName, "JOHN CALLER");
  EXPECT_TRUE(s.isSysop);
  EXPECT_EQ(s.lockedRateText, "38400");
  EXPECT_EQ(s.baudText, "9600");
  EXPECT_FALSE(s.localMode);
  EXPECT_TRUE(s.ansiEnabled);
  EXPECT_EQ(s.lastCallDate, "12-21-92");
  EXPECT_EQ(s.logonTime, "13:50");
  // 13:50 is minute 830 and TestContext's 14:20 is minute 860, which gives the 30 minutes taken
  // off in the next check.
  EXPECT_EQ(s.logonMinute, 13 * 60 + 50);
  EXPECT_EQ(s.minutesLeft, 45 - 30);  // the smaller limit less the 30 minutes since logon
  EXPECT_TRUE(s.screenDisplay);
}

TEST(GtUser, AccessCharacters) {
  struct Case {
    char access;
    int32_t level;
  };
  // The letter and digit cases are the ends of three descending runs: z to a gives 1 to 26, Z to A
  // 27 to 52, 9 to 0 53 to 62. A sign and a byte above 127, negative where char is signed, both
  // give 63.
  for (const Case& c : {Case{'z', 1}, Case{'a', 26}, Case{'Z', 27}, Case{'A', 52}, Case{'9', 53},
                        Case{'0', 62}, Case{'#', 63}, Case{'\xE9', 63}}) {
    const std::string line = std::string(1, c.access) + " JO DOE X 2400 ANSI 01-01-95 60 60 14:00";
    EXPECT_EQ(Read(line + "\r\n").securityLevel, c.level) << c.access;
  }
}

TEST(GtUser, LineShapes) {
  struct Case {
    std::string line;
    std::string userName, baud;
    bool local, sysop;
    int16_t minutes;
  };
  for (const Case& c : {
           // With ";" as last name the user name is "JO" and two blanks, not a trimmed "JO". Logon
           // at 14:00 leaves 60 - 20 = 40 minutes.
           Case{"B JO ; X 2400 ANSI 01-01-95 60 60 14:00", "JO  ", "2400", false, false, 40},
           Case{"B JO DOE X LOCAL NONE 01-01-95 50 90 14:20", "JO DOE", "LOCAL", true, false, 50},
           Case{"B JO DOE SY 2400 ANSI 01-01-95 60 60 14:00", "JO DOE", "2400", false, true, 40},
           // a logon at 23:50 seen at 14:20 was yesterday, 870 minutes ago
           Case{"B JO DOE X 2400 ANSI 01-01-95 999 999 23:50", "JO DOE", "2400", false, false,
                999 - 870},
       }) {
    // These lines end in a bare LF and the access cases in CR LF, so both ends are covered.
    const hw::DoorSession s = Read(c.line + "\n");
    EXPECT_EQ(s.userName, c.userName) << c.line;
    EXPECT_EQ(s.baudText, c.baud) << c.line;
    EXPECT_EQ(s.localMode, c.local) << c.line;
    EXPECT_EQ(s.isSysop, c.sysop) << c.line;
    EXPECT_EQ(s.minutesLeft, c.minutes) << c.line;
  }
  // A line of one word names no caller: refused, not a call for nobody.
  try {
    // The read has to throw; a normal return reaches ADD_FAILURE.
    Read("B\n");
    ADD_FAILURE() << "a line of one word was read";
  } catch (const hw::RuntimeError& e) {
    EXPECT_EQ(e.detail, "GTUSER.BBS line 1: B names no caller");
  }
}

}  // namespace
