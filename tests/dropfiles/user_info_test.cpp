// USERINFO.DAT with its DOOR.SYS: DOOR.SYS read first, only USERINFO.DAT
// written back.
#include <gtest/gtest.h>

#include "drop_test_util.hpp"
#include "dropfiles/drop_files.hpp"

namespace {

using hwtest::AnyLines;
using hwtest::CrLfLines;
using hwtest::FixtureBytes;
using hwtest::TempDir;
using hwtest::TestContext;

TEST(UserInfo, KeepsTheDoorSysFieldsItLacksAndWritesOnlyItself) {
  TempDir dir;
  const std::string doorSys = FixtureBytes("door_sys_52.txt");
  // The name is in lower case here and in capitals in the junk tests; the reader has to find both.
  dir.Write("door.sys", doorSys);
  dir.Write("USERINFO.DAT", FixtureBytes("userinfo.dat"));
  hw::DoorSession s;
  s.dropFilePath = dir.File("USERINFO.DAT");
  ASSERT_TRUE(hw::ReadDropFile(s, TestContext()));
  EXPECT_EQ(s.dropFileKind, hw::kDropUserInfo);
  // Reading DOOR.SYS on the way must not leave its path or kind in the session, since the write
  // below has to go to USERINFO.DAT.
  EXPECT_EQ(s.dropFilePath, dir.File("USERINFO.DAT"));
  EXPECT_EQ(s.userName, "John Caller");  // USERINFO.DAT replaces it
  EXPECT_EQ(s.baudText, "9600");
  EXPECT_EQ(s.aliasName, "Johnny");
  EXPECT_EQ(s.logonTime, "14:05");
  EXPECT_EQ(s.conferenceNumber, 3);
  EXPECT_EQ(s.securityLevel, 110);  // DOOR.SYS gave it
  EXPECT_EQ(s.comPort, 2);
  EXPECT_EQ(s.city, "Springfield, IL");

  s.minutesRemaining = 31;
  s.errorCorrecting = false;
  hw::WriteDropFile(s, TestContext());
  std::vector<std::string> expected = AnyLines(FixtureBytes("userinfo.dat"));
  expected[4] = "N";
  expected[7] = "31";
  expected[18] = "12/20/92";  // written without its trailing blanks
  EXPECT_EQ(CrLfLines(dir.Read("USERINFO.DAT")), expected);
  // The new minutes go into USERINFO.DAT alone; DOOR.SYS stays byte for byte as it was.
  EXPECT_EQ(dir.Read("door.sys"), doorSys);
}

TEST(UserInfo, MissingDoorSysIsReportedWithItsOwnTag) {
  TempDir dir;
  dir.Write("USERINFO.DAT", FixtureBytes("userinfo.dat"));
  hw::DoorSession s;
  s.dropFilePath = dir.File("USERINFO.DAT");
  try {
    hw::ReadDropFile(s, TestContext());
    ADD_FAILURE() << "read without DOOR.SYS";
  } catch (const hw::MissingDropFile& e) {
    // A missing PCBOARD.SYS carries tag 50, so the tag tells the two cases apart.
    EXPECT_EQ(e.lineTag, 30);
  }
  // The path has to be right after an exception too, not only after a good read.
  EXPECT_EQ(s.dropFilePath, dir.File("USERINFO.DAT"));
}

}  // namespace
