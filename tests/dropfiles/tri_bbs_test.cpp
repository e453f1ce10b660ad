// TRIBBS.SYS: lines taken as written, local logons, the lines a BBS adds.
#include <gtest/gtest.h>

#include "drop_test_util.hpp"
#include "dropfiles/drop_files.hpp"

namespace {

using hwtest::AnyLines;
using hwtest::CrLfLines;
using hwtest::FixtureBytes;
using hwtest::JoinLines;
using hwtest::SessionFor;
using hwtest::TempDir;
using hwtest::TestContext;

std::vector<std::string> FixtureLines() { return AnyLines(FixtureBytes("tribbs.sys")); }

TEST(TriBbs, ReadsTheCallerAndKeepsLines19And20) {
  TempDir dir;
  hw::DoorSession s = SessionFor(dir, "TRIBBS.SYS", FixtureBytes("tribbs.sys"));
  hw::ReadTriBbs(s, TestContext());
  EXPECT_EQ(s.dropFileKind, hw::kDropTriBbs);
  EXPECT_EQ(s.userName, "John Caller");
  EXPECT_EQ(s.firstName, "John");
  EXPECT_EQ(s.securityLevel, 110);
  EXPECT_TRUE(s.ansiGraphics);
  EXPECT_EQ(s.minutesLeft, 45);
  EXPECT_EQ(s.nodeNumber, 3);
  EXPECT_EQ(s.comPort, 2);
  EXPECT_EQ(s.baudText, "9600");
  EXPECT_EQ(s.lockedRateText, "38400");
  EXPECT_TRUE(s.errorCorrecting);
  EXPECT_EQ(s.sysopFullName, "Jane Sysop");
  // The full name is split at its blank into first and last name.
  EXPECT_EQ(s.sysopFirstName, "Jane");
  EXPECT_EQ(s.sysopLastName, "Sysop");
  // The fixture has two lines after the 18 of the format; they are kept in order so the writer can
  // put them back.
  EXPECT_EQ(s.extraDropLines, (std::vector<std::string>{"EXTRA19", "EXTRA20"}));

  s.minutesRemaining = 31;
  s.securityLevel = 120;
  s.ansiGraphics = false;
  hw::WriteTriBbs(s, TestContext());
  std::vector<std::string> expected = FixtureLines();
  expected[3] = "120";
  expected[5] = "N";
  expected[6] = "31";
  EXPECT_EQ(CrLfLines(dir.Read("TRIBBS.SYS")), expected);
}

TEST(TriBbs, LocalRatesAreWrittenBackAsZero) {
  TempDir dir;
  std::vector<std::string> lines = FixtureLines();
  lines.resize(18);
  lines[12] = "0";
  lines[13] = "0";
  hw::DoorSession s = SessionFor(dir, "TRIBBS.SYS", JoinLines(lines, "\n"));
  hw::ReadTriBbs(s, TestContext());
  EXPECT_EQ(s.baudText, "LOCAL");
  EXPECT_EQ(s.lockedRateText, "LOCAL");
  s.minutesRemaining = 45;
  s.securityLevel = 110;
  hw::WriteTriBbs(s, TestContext());
  EXPECT_EQ(dir.Read("TRIBBS.SYS"), JoinLines(lines, "\n"));  // its LF ends kept
}

TEST(TriBbs, NoLockedRateStaysZeroForARemoteCaller) {
  TempDir dir;
  std::vector<std::string> lines = FixtureLines();
  lines[13] = "0";
  hw::DoorSession s = SessionFor(dir, "TRIBBS.SYS", JoinLines(lines));
  hw::ReadTriBbs(s, TestContext());
  EXPECT_EQ(s.lockedRateText, "9600");
  s.minutesRemaining = 45;
  s.securityLevel = 110;
  hw::WriteTriBbs(s, TestContext());
  EXPECT_EQ(CrLfLines(dir.Read("TRIBBS.SYS")), lines);
}

TEST(TriBbs, ValuesKeepTheirBlanks) {
  TempDir dir;
  std::vector<std::string> lines = FixtureLines();
  // Trimming differs by field: the user name keeps its trailing blanks, while the flags and the
  // sysop's name lose theirs.
  lines[1] = "John Caller  ";
  lines[4] = " Y ";
  lines[5] = " Y";
  lines[17] = "  Jane  ";
  hw::DoorSession s = SessionFor(dir, "TRIBBS.SYS", JoinLines(lines));
  hw::ReadTriBbs(s, TestContext());
  EXPECT_EQ(s.userName, "John Caller  ");
  EXPECT_EQ(s.expertMode, "Y");
  EXPECT_TRUE(s.ansiGraphics);
  EXPECT_EQ(s.sysopFullName, "Jane");
  EXPECT_EQ(s.sysopFirstName, "");  // no blank in the trimmed name: unchanged
}

}  // namespace
