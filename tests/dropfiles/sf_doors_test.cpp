// SFDOORS.DAT: the caller, the logon time in seconds, line 16 round trip.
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

std::vector<std::string> FixtureLines() { return AnyLines(FixtureBytes("sfdoors.dat")); }

TEST(SfDoors, ReadsTheCallerAndWritesBackOnlyTheDoorsLines) {
  TempDir dir;
  hw::DoorSession s = SessionFor(dir, "SFDOORS.DAT", FixtureBytes("sfdoors.dat"));
  hw::ReadSfDoors(s, TestContext());
  EXPECT_EQ(s.dropFileKind, hw::kDropSfDoors);
  EXPECT_EQ(s.userName, "John Caller");
  EXPECT_EQ(s.firstName, "John");
  EXPECT_EQ(s.baudText, "9600");
  EXPECT_EQ(s.comPort, 2);
  EXPECT_EQ(s.nodeNumber, 3);
  EXPECT_EQ(s.minutesLeft, 45);
  EXPECT_EQ(s.securityLevel, 110);
  EXPECT_TRUE(s.ansiGraphics);
  EXPECT_TRUE(s.ansiEnabled);
  EXPECT_TRUE(s.errorCorrecting);
  // 50400 / 3600 is 14 with nothing over. The minutes are not padded, hence "14:0" and not
  // "14:00".
  EXPECT_EQ(s.logonTime, "14:0");          // 50400 seconds
  EXPECT_EQ(s.logonMinute, 14 * 60 + 20);  // the door's start
  EXPECT_EQ(s.lastCallDate, "03-23-95");
  EXPECT_EQ(s.timesOn, 1);
  EXPECT_EQ(s.sfLine16Seconds, 3 * 60);

  s.minutesRemaining = 31;
  s.securityLevel = 120;
  hw::WriteSfDoors(s, TestContext());
  std::vector<std::string> expected = FixtureLines();
  expected[6] = "31";
  expected[10] = "120";
  EXPECT_EQ(CrLfLines(dir.Read("SFDOORS.DAT")), expected);  // line 16 still "3"
}

TEST(SfDoors, LineCases) {
  struct Case {
    int line;
    std::string text;
    std::function<void(const hw::DoorSession&)> check;
    std::string written;
  };
  const std::vector<Case> cases = {
      {5, "0", [](const hw::DoorSession& s) { EXPECT_EQ(s.baudText, "LOCAL"); }, "0"},
      {15, "32700", [](const hw::DoorSession& s) { EXPECT_EQ(s.logonTime, "9:5"); }, "32700"},
      {15, "39000", [](const hw::DoorSession& s) { EXPECT_EQ(s.logonTime, "10:50"); }, "39000"},
      {16, "90", [](const hw::DoorSession& s) { EXPECT_EQ(s.sfLine16Seconds, 5400); }, "90"},
      {10, "true", [](const hw::DoorSession& s) { EXPECT_TRUE(s.ansiGraphics); }, "true"},
      {21, "false", [](const hw::DoorSession& s) { EXPECT_FALSE(s.errorCorrecting); }, "FALSE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    std::vector<std::string> lines = FixtureLines();
    // Case lines count from 1, the vector from 0.
    lines[c.line - 1] = c.text;
    hw::DoorSession s = SessionFor(dir, "SFDOORS.DAT", JoinLines(lines));
    hw::ReadSfDoors(s, TestContext());
    c.check(s);
    hw::WriteSfDoors(s, TestContext());
    EXPECT_EQ(CrLfLines(dir.Read("SFDOORS.DAT"))[c.line - 1], c.written);
  }
}

TEST(SfDoors, OptionalLastLineAndLinesPastIt) {
  TempDir dir;
  std::vector<std::string> lines = FixtureLines();
  lines.push_back("");  // line 33 empty, yet followed by a line of the BBS
  lines.push_back("NODE-EXTRA");
  hw::DoorSession s = SessionFor(dir, "SFDOORS.DAT", JoinLines(lines));
  hw::ReadSfDoors(s, TestContext());
  s.minutesRemaining = 45;
  s.securityLevel = 110;
  hw::WriteSfDoors(s, TestContext());
  EXPECT_EQ(CrLfLines(dir.Read("SFDOORS.DAT")), lines);
}

// The door never uses line 16: a value whose seconds do not fit 32 bits (or
// that does not fit itself) goes back as read.
TEST(SfDoors, LineSixteenTooLargeForItsSecondsGoesBackAsRead) {
  // 40000000 fits 32 bits, but times 60 it is 2400000000, above the signed limit of 2147483647.
  // 4294967295 is past that limit before any multiplication. Neither may make the read fail.
  for (const char* value : {"40000000", "4294967295"}) {
    TempDir dir;
    std::vector<std::string> lines = FixtureLines();
    lines[15] = value;
    hw::DoorSession s = SessionFor(dir, "SFDOORS.DAT", JoinLines(lines));
    hw::ReadSfDoors(s, TestContext());
    s.minutesRemaining = 45;
    s.securityLevel = 110;
    hw::WriteSfDoors(s, TestContext());
    // The text itself has to return, since a number rebuilt from seconds could not give these
    // values.
    EXPECT_EQ(CrLfLines(dir.Read("SFDOORS.DAT"))[15], value);
  }
}

}  // namespace
