// CALLINFO.BBS: speed codes, local logons, short files, and the write-back.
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

std::vector<std::string> FixtureLines() { return AnyLines(FixtureBytes("callinfo.bbs")); }

// Writes the lines into dir and reads them at once, so a second call with the same dir replaces
// the file. A reader's exception passes through to the test.
hw::DoorSession Read(const TempDir& dir, const std::vector<std::string>& lines) {
  hw::DoorSession s = SessionFor(dir, "CALLINFO.BBS", JoinLines(lines));
  hw::ReadCallInfo(s, TestContext());
  return s;
}

TEST(CallInfo, ReadsTheCallerAndWritesBackOnlyTheDoorsLines) {
  TempDir dir;
  hw::DoorSession s = Read(dir, FixtureLines());
  EXPECT_EQ(s.dropFileKind, hw::kDropCallInfo);
  EXPECT_EQ(s.userName, "JOHN CALLER");
  EXPECT_EQ(s.baudText, "9600");
  EXPECT_EQ(s.securityLevel, 50);
  EXPECT_EQ(s.minutesLeft, 60);
  EXPECT_TRUE(s.ansiEnabled);
  EXPECT_FALSE(s.isSysop);
  EXPECT_EQ(s.logonTime, "14:05");
  EXPECT_EQ(s.logonMinute, 14 * 60 + 5);
  EXPECT_EQ(s.lastCallDate, "12-20-92");
  EXPECT_EQ(s.comPort, 2);
  EXPECT_FALSE(s.localMode);
  EXPECT_EQ(s.lockedRateText, "38400");
  EXPECT_TRUE(s.errorCorrecting);  // "MNP" in the connect string
  EXPECT_EQ(s.nodeNumber, 4);
  EXPECT_TRUE(s.screenDisplay);

  s.minutesRemaining = 31;
  s.minutesUsed = 20;
  s.securityLevel = 55;
  hw::WriteCallInfo(s, TestContext());
  // Starting from the untouched fixture makes a change to any other line fail the comparison.
  std::vector<std::string> expected = FixtureLines();
  expected[3] = "55";
  expected[4] = "31";
  expected[8] = "20";
  EXPECT_EQ(CrLfLines(dir.Read("CALLINFO.BBS")), expected);
}

TEST(CallInfo, SpeedCodes) {
  struct Case {
    std::string code, baud;
    bool local;
  };
  // Codes 0 to 4 stand for a rate, so "3" reads as 9600, and 5 means a local logon. "6" and
  // "38400" have no entry and pass through as text.
  for (const Case& c :
       {Case{"0", "2400", false}, Case{"1", "300", false}, Case{"2", "1200", false},
        Case{"3", "9600", false}, Case{"4", "19200", false}, Case{"5", "LOCAL", true},
        Case{"6", "6", false}, Case{"38400", "38400", false}}) {
    TempDir dir;
    std::vector<std::string> lines = FixtureLines();
    lines[1] = c.code;
    hw::DoorSession s = Read(dir, lines);
    EXPECT_EQ(s.baudText, c.baud) << c.code;
    EXPECT_EQ(s.localMode, c.local) << c.code;
    hw::WriteCallInfo(s, TestContext());
    // The file must get the code back, not the rate it was turned into.
    EXPECT_EQ(CrLfLines(dir.Read("CALLINFO.BBS"))[1], c.code);
  }
}

TEST(CallInfo, LocalLogons) {
  struct Case {
    int line;
    std::string text;
    int16_t port;
  };
  for (const Case& c : {Case{28, "local", 2}, Case{29, "COM0", 0}, Case{29, "COM16", 0}}) {
    TempDir dir;
    std::vector<std::string> lines = FixtureLines();
    lines[c.line - 1] = c.text;
    hw::DoorSession s = Read(dir, lines);
    EXPECT_TRUE(s.localMode) << c.text;
    EXPECT_EQ(s.baudText, "LOCAL") << c.text;
    EXPECT_EQ(s.comPort, c.port) << c.text;
    hw::WriteCallInfo(s, TestContext());
    EXPECT_EQ(CrLfLines(dir.Read("CALLINFO.BBS"))[c.line - 1], c.text);
  }
}

TEST(CallInfo, ThirtyLineFileKeepsEarlierValuesAndIsWrittenWhole) {
  TempDir dir;
  std::vector<std::string> lines = FixtureLines();
  lines.resize(30);
  lines[5] = "MONO";
  hw::DoorSession s = SessionFor(dir, "CALLINFO.BBS", JoinLines(lines, "\n"));
  s.lockedRateText = "57600";
  hw::ReadCallInfo(s, TestContext());
  EXPECT_EQ(s.nodeNumber, 1);
  EXPECT_EQ(s.lockedRateText, "57600");
  EXPECT_FALSE(s.errorCorrecting);
  EXPECT_FALSE(s.ansiEnabled);
  s.minutesRemaining = 60;
  s.minutesUsed = 12;
  hw::WriteCallInfo(s, TestContext());
  // Written back with the LF ends it was read with.
  const std::vector<std::string> written = AnyLines(dir.Read("CALLINFO.BBS"));
  EXPECT_EQ(dir.Read("CALLINFO.BBS").find('\r'), std::string::npos);
  ASSERT_EQ(written.size(), 36u);
  EXPECT_EQ(std::vector<std::string>(written.begin(), written.begin() + 30), lines);
  EXPECT_EQ(written[30], "57600");
  EXPECT_EQ(written[34], "1");
}

TEST(CallInfo, ShortPortLineAndNodeBelowOne) {
  TempDir dir;
  std::vector<std::string> lines = FixtureLines();
  lines[34] = "-3";
  EXPECT_EQ(Read(dir, lines).nodeNumber, 1);
  lines[28] = "CO";
  try {
    Read(dir, lines);
    ADD_FAILURE() << "port line CO accepted";
  } catch (const hw::RuntimeError& e) {
    EXPECT_EQ(e.number, hw::kErrIllegalFunctionCall);
    // The tag tells which reader failed: 20 here, 30 for DOOR.SYS, 40 for DORINFO and 60 for
    // DOOR32.SYS.
    EXPECT_EQ(e.lineTag, 20);
  }
}

}  // namespace
