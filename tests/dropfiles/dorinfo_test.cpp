// DORINFOx.DEF: the node from the name, local logons, numbers with their blank.
#include <gtest/gtest.h>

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

// Runs ReadDorinfo and WriteDorinfo over copies of the dorinfo1.def fixture, changed line by line.
// The file's name is part of the input, since the node number is taken from it and not from the
// contents. A write is compared with the lines that went in, because only the security level and
// the minutes may differ.
std::vector<std::string> FixtureLines() { return AnyLines(FixtureBytes("dorinfo1.def")); }

// The name is a parameter because its last character before the dot decides the node.
hw::DoorSession Read(const TempDir& dir, const std::string& name,
                     const std::vector<std::string>& lines) {
  hw::DoorSession s = SessionFor(dir, name, JoinLines(lines));
  hw::ReadDorinfo(s, TestContext());
  return s;
}

TEST(Dorinfo, ReadsTheCallerAndWritesNumbersWithTheirBlank) {
  TempDir dir;
  hw::DoorSession s = Read(dir, "DORINFO1.DEF", FixtureLines());
  EXPECT_EQ(s.dropFileKind, hw::kDropDorinfo);
  EXPECT_EQ(s.userName, "JOHN CALLER");
  EXPECT_EQ(s.firstName, "JOHN");
  EXPECT_EQ(s.lastName, "CALLER");
  EXPECT_EQ(s.comPort, 2);
  EXPECT_EQ(s.baudText, "9600");
  EXPECT_EQ(s.lockedRateText, "9600");
  EXPECT_FALSE(s.localMode);
  EXPECT_FALSE(s.isSysop);
  EXPECT_EQ(s.nodeNumber, 1);
  EXPECT_EQ(s.securityLevel, 100);
  EXPECT_EQ(s.minutesLeft, 45);
  EXPECT_TRUE(s.ansiEnabled);
  EXPECT_EQ(s.logonTime, "14:20");
  EXPECT_EQ(s.lastCallDate, "01-01-80");

  s.minutesRemaining = 31;
  s.securityLevel = 120;
  hw::WriteDorinfo(s, TestContext());
  std::vector<std::string> expected = FixtureLines();
  expected[10] = " 120";
  expected[11] = " 31";
  EXPECT_EQ(CrLfLines(dir.Read("DORINFO1.DEF")), expected);
}

TEST(Dorinfo, NodeNumberFromTheName) {
  struct Case {
    std::string name;
    int16_t node;
  };
  // A digit counts as itself, while 0 or no digit gives node 1. The letters run on from 11, so z
  // is 11 + 25 = 36.
  for (const Case& c :
       {Case{"DORINFO1.DEF", 1}, Case{"DORINFO3.DEF", 3}, Case{"dorinfo7.def", 7},
        Case{"DORINFO.DEF", 1}, Case{"DORINFO0.DEF", 1},
        // past node 9 the letters, either case: a is node 11
        Case{"DORINFOA.DEF", 11}, Case{"dorinfob.def", 12}, Case{"DORINFOz.DEF", 36}}) {
    TempDir dir;
    EXPECT_EQ(Read(dir, c.name, FixtureLines()).nodeNumber, c.node) << c.name;
  }
}

TEST(Dorinfo, PortZeroIsALocalSysopSession) {
  TempDir dir;
  std::vector<std::string> lines = FixtureLines();
  lines[3] = "COM0";
  lines[9] = "0";
  hw::DoorSession s = Read(dir, "DORINFO1.DEF", lines);
  EXPECT_TRUE(s.localMode);
  EXPECT_TRUE(s.isSysop);
  EXPECT_EQ(s.comPort, 0);
  EXPECT_EQ(s.baudText, "LOCAL");
  EXPECT_FALSE(s.ansiEnabled);
  s.minutesRemaining = 45;
  hw::WriteDorinfo(s, TestContext());
  const std::vector<std::string> written = CrLfLines(dir.Read("DORINFO1.DEF"));
  EXPECT_EQ(written[3], "COM0");
  // The session's baudText is LOCAL by now, but the file must keep the rate it was read with.
  EXPECT_EQ(written[4], "9600 BAUD,N,8,1");
}

TEST(Dorinfo, GraphicsLineAndTheOptionalLastLine) {
  // An empty graphics line counts as ANSI, like 1 and 2; the 0 in the test above does not.
  for (const char* graphics : {"1", "2", ""}) {
    TempDir dir;
    std::vector<std::string> lines = FixtureLines();
    lines[9] = graphics;
    EXPECT_TRUE(Read(dir, "DORINFO1.DEF", lines).ansiEnabled) << graphics;
  }
  TempDir dir;
  std::vector<std::string> lines = FixtureLines();
  // The first added line lands in extraLastLine. The second has to come back from the write as
  // well.
  lines.push_back("-1");
  lines.push_back("EXTRA");
  hw::DoorSession s = Read(dir, "DORINFO2.DEF", lines);
  EXPECT_EQ(s.extraLastLine, "-1");
  // Equal to the minutes read, so the whole file can be compared with what went in.
  s.minutesRemaining = 45;
  hw::WriteDorinfo(s, TestContext());
  EXPECT_EQ(CrLfLines(dir.Read("DORINFO2.DEF")), lines);
}

TEST(Dorinfo, ShortPortLineIsIllegalFunctionCall) {
  TempDir dir;
  std::vector<std::string> lines = FixtureLines();
  // Two characters are too few for a port, so the reader raises an error and does not fall back to
  // a local session.
  lines[3] = "C1";
  try {
    Read(dir, "DORINFO1.DEF", lines);
    ADD_FAILURE() << "accepted";
  } catch (const hw::RuntimeError& e) {
    EXPECT_EQ(e.number, hw::kErrIllegalFunctionCall);
    // 40 marks errors raised by the DORINFO reader.
    EXPECT_EQ(e.lineTag, 40);
  }
}

}  // namespace
