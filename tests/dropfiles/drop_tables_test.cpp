// The start-up's choice of reader by the drop file's name, and the exit's
// choice of writer by kind.
#include <gtest/gtest.h>

#include <cstdlib>

#include "drop_test_util.hpp"
#include "dropfiles/drop_files.hpp"
#include "pcboard_fixture.hpp"
#include "platform/files.hpp"

namespace {

using hwtest::FixtureBytes;
using hwtest::TempDir;
using hwtest::TestContext;

// Checks ReadDropFile and WriteDropFile, which hand the work to the routine for one format. The
// reader is picked by the end of dropFilePath without regard to case, and a successful read sets
// dropFileKind, by which the writer is picked later. Both return false when nothing matches. For
// GTUSER.BBS the port and node come from the configuration lines in the DropContext.
TEST(DropTables, ReaderChosenByTheEndOfThePath) {
  struct Case {
    std::string file;     // name on disk
    std::string path;     // name in the configuration
    std::string fixture;  // empty: a PCBoard node folder
    int16_t kind;
  };
  for (const Case& c : {
           Case{"PCBOARD.SYS", "PCBOARD.SYS", "", hw::kDropPcboardSys},
           Case{"door.sys", "NODE/DOOR.SYS", "door_sys_52.txt", hw::kDropDoorSys},
           Case{"DOOR.SYS", "node/door.sys", "door_sys_52.txt", hw::kDropDoorSys},
           Case{"CALLINFO.BBS", "CALLINFO.BBS", "callinfo.bbs", hw::kDropCallInfo},
           Case{"DORINFO1.DEF", "DORINFO1.DEF", "dorinfo1.def", hw::kDropDorinfo},
           Case{"DORINFOA.DEF", "DORINFOA.DEF", "dorinfo1.def", hw::kDropDorinfo},
           Case{"SFDOORS.DAT", "SFDOORS.DAT", "sfdoors.dat", hw::kDropSfDoors},
           Case{"GTUSER.BBS", "GTUSER.BBS", "gtuser.bbs", hw::kDropGtUser},
           Case{"tribbs.sys", "TRIBBS.SYS", "tribbs.sys", hw::kDropTriBbs},
       }) {
    TempDir dir;
    // A value left in the environment of the test run must not influence the PCBoard case.
    unsetenv("PCBDAT");
    // The folder on disk is lower case, so for the path NODE/DOOR.SYS the folder's name has to be
    // matched without regard to case too.
    const std::string file = c.path.find('/') == std::string::npos ? c.file : "node/" + c.file;
    if (c.fixture.empty()) {
      hwtest::WritePcboardNode(dir, hwtest::MakePcboardNode(dir));
    } else {
      dir.Write(file, FixtureBytes(c.fixture));
    }
    hw::DoorSession s;
    s.dropFilePath = dir.File(c.path);
    ASSERT_TRUE(hw::ReadDropFile(s, TestContext())) << c.path;
    EXPECT_EQ(s.dropFileKind, c.kind) << c.path;
    EXPECT_EQ(s.startSecurityLevel, s.securityLevel) << c.path;
    // Without this, two levels that were never filled would be equal at 0 and pass the check
    // above.
    EXPECT_NE(s.securityLevel, 0) << c.path;
  }
}

TEST(DropTables, PathOfNoKnownKindReadsNothing) {
  TempDir dir;
  dir.Write("EXITINFO.BBS", "junk");
  // "DOOR.SY" lacks one letter of a known name, so a partial match must not be enough.
  for (const std::string name : {"EXITINFO.BBS", "DOOR.SY", ""}) {
    hw::DoorSession s;
    // The empty name is tested as an empty path, not as a path inside the folder.
    s.dropFilePath = name.empty() ? "" : dir.File(name);
    EXPECT_FALSE(hw::ReadDropFile(s, TestContext())) << name;
    EXPECT_EQ(s.dropFileKind, 0);
  }
}

TEST(DropTables, GtUserPortAndNodeFromTheConfiguration) {
  struct Case {
    std::vector<std::string> config;
    int16_t port, node;
  };
  // The fifth line is the port and the sixth the node. A missing line gives 1, blanks around the
  // number are ignored, and 0 or -2 gives 1.
  for (const Case& c : {Case{{"GTUSER.BBS", "BBS", "JANE", "SYSOP"}, 1, 1},
                        Case{{"GTUSER.BBS", "BBS", "JANE", "SYSOP", " 2 "}, 2, 1},
                        Case{{"GTUSER.BBS", "BBS", "JANE", "SYSOP", "3", "4"}, 3, 4},
                        Case{{"GTUSER.BBS", "BBS", "JANE", "SYSOP", "0", "-2"}, 1, 1}}) {
    TempDir dir;
    dir.Write("GTUSER.BBS", FixtureBytes("gtuser.bbs"));
    hw::DropContext ctx = TestContext();
    ctx.configLines = c.config;
    hw::DoorSession s;
    s.dropFilePath = dir.File("GTUSER.BBS");
    ASSERT_TRUE(hw::ReadDropFile(s, ctx));
    EXPECT_EQ(s.comPort, c.port) << c.config.size();
    EXPECT_EQ(s.nodeNumber, c.node) << c.config.size();
  }
}

TEST(DropTables, WriterChosenByKind) {
  TempDir dir;
  // These kinds are known, so the result is true although no file is written.
  for (int16_t kind : {5, 9, 11, 12}) {
    hw::DoorSession s;
    s.dropFileKind = kind;
    s.dropFilePath = dir.File("GTUSER.BBS");
    EXPECT_TRUE(hw::WriteDropFile(s, TestContext())) << kind;
  }
  // Shows that none of the four calls created the file.
  EXPECT_FALSE(hw::FileLength(dir.File("GTUSER.BBS")).has_value());
  // 0 is the kind of a session that was never read; 13 and -1 lie outside the known kinds.
  for (int16_t kind : {0, 13, -1}) {
    hw::DoorSession s;
    s.dropFileKind = kind;
    EXPECT_FALSE(hw::WriteDropFile(s, TestContext())) << kind;
  }
}

}  // namespace
