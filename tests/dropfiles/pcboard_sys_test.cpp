// PCBOARD.SYS sessions: the drop record, PCBOARD.DAT and the caller's record of
// the user file, written back byte for byte except the door's fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "drop_test_util.hpp"
#include "dropfiles/drop_files.hpp"
#include "pcboard_fixture.hpp"
#include "platform/errors.hpp"
#include "platform/little_endian.hpp"

namespace {

using hwtest::MakePcboardNode;
using hwtest::PcboardNode;
using hwtest::TempDir;
using hwtest::TestContext;
using hwtest::WritePcboardNode;

// The reader follows PCBDAT when it is set, so a value from the environment would lead it away
// from this folder's PCBOARD.DAT. The node is written first, so the files on disk match the
// strings a test compares with later.
hw::DoorSession ReadNode(const TempDir& dir, const PcboardNode& node) {
  unsetenv("PCBDAT");
  WritePcboardNode(dir, node);
  hw::DoorSession s;
  s.dropFilePath = dir.File("PCBOARD.SYS");
  hw::ReadPcboardSys(s, TestContext());
  return s;
}

TEST(PcboardSys, ReadsTheCallerFromTheRecordAndTheUserFile) {
  TempDir dir;
  const hw::DoorSession s = ReadNode(dir, MakePcboardNode(dir));
  EXPECT_EQ(s.dropFileKind, hw::kDropPcboardSys);
  EXPECT_EQ(s.userName, "JOHN CALLER");
  EXPECT_EQ(s.firstName, "JOHN");
  EXPECT_EQ(s.baudText, "9600");
  EXPECT_EQ(s.lockedRateText, "38400");
  EXPECT_EQ(s.comPort, 2);
  EXPECT_EQ(s.nodeNumber, 3);
  EXPECT_EQ(s.minutesLeft, 45);
  EXPECT_EQ(s.logonMinute, 14 * 60 + 5);
  EXPECT_EQ(s.logonTime, "14:05");
  // The record holds 2048 at offset 63 and the reader takes it as kilobytes, so the session gets
  // 2097152 bytes.
  EXPECT_EQ(s.downloadBytesAllowed, 2048 * 1024);
  EXPECT_TRUE(s.screenDisplay);
  EXPECT_FALSE(s.printerOn);
  EXPECT_TRUE(s.pageBell);
  EXPECT_TRUE(s.errorCorrecting);
  EXPECT_TRUE(s.ansiEnabled);
  EXPECT_EQ(s.graphicsMode, "Y");
  EXPECT_EQ(s.sysopFlag, "");
  // Records count from 1: number 2 is the one at byte 400 of USERS.
  EXPECT_EQ(s.userRecordNumber, 2);
  EXPECT_EQ(s.usersFilePath, dir.File("USERS"));
  EXPECT_EQ(s.securityLevel, 110);
  EXPECT_EQ(s.city, "SPRINGFIELD, IL");
  // Stored as "921220", year first, and turned into month-day-year with dashes.
  EXPECT_EQ(s.lastCallDate, "12-20-92");
  EXPECT_EQ(s.elapsedMinutes, 30);
  // The field is 30 bytes wide: 12 of text and 18 blanks. The blanks are kept here, unlike those
  // of the name and the city.
  EXPECT_EQ(s.userComment, "Likes trivia" + std::string(18, ' '));
}

TEST(PcboardSys, WritesOnlyTheDoorsBytesInPlace) {
  TempDir dir;
  const PcboardNode node = MakePcboardNode(dir);
  hw::DoorSession s = ReadNode(dir, node);
  s.minutesRemaining = 31;
  s.minutesUsed = 15;
  s.screenDisplay = false;
  s.printerOn = true;
  s.sysopFlag = "N";
  s.securityLevel = 120;
  hw::WritePcboardSys(s, TestContext());

  // The expected bytes come from the original string, not from the session, so a byte the writer
  // touches by mistake shows up as a difference.
  std::string pcb = node.pcboardSys;  // the 16 bytes past the record stay
  // A flag is two characters, "-1" for on and " 0" for off. The first is the screen and the second
  // the printer, both turned round from what the fixture holds.
  hw::PutText(pcb, 0, 2, " 0");
  hw::PutText(pcb, 2, 2, "-1");
  hw::PutText(pcb, 8, 1, "N");
  hw::PutI16(pcb, 54, 15);
  hw::PutText(pcb, 80, 4, "");
  hw::PutI16(pcb, 109, 31);
  EXPECT_EQ(dir.Read("PCBOARD.SYS"), pcb);

  std::string users = node.userFile;  // records 1 and 3 untouched
  // Offset 107 of record 2 is the security level, the one byte of USERS that this write may
  // change.
  hw::PutU8(users, 400 + 107, 120);
  EXPECT_EQ(dir.Read("USERS"), users);
}

TEST(PcboardSys, RecordEdgeCases) {
  struct Case {
    const char* name;
    size_t offset;
    std::string bytes;
    std::string line78;
    std::function<void(const hw::DoorSession&)> check;
    std::string written;  // the byte(s) at offset after writing
  };
  const std::vector<Case> cases = {
      {"graphics byte 7", 11, "\x07", "0",
       [](const hw::DoorSession& s) { EXPECT_FALSE(s.ansiEnabled); }, "N"},
      {"blank sysop flag", 8, " ", "0", [](const hw::DoorSession&) {}, " "},
      {"blank flag, line 78 -1", 8, " ", "-1",
       [](const hw::DoorSession& s) { EXPECT_EQ(s.sysopFlag, "X"); }, "X"},
      {"node byte 0", 111, std::string(1, '\0'), "0",
       [](const hw::DoorSession& s) { EXPECT_EQ(s.nodeNumber, 0); }, std::string(1, '\0')},
      {"local connect", 18, "Local", "0",
       [](const hw::DoorSession& s) { EXPECT_EQ(s.baudText, "LOCAL"); }, "Local"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PcboardNode node = MakePcboardNode(dir, "9600 ", c.line78);
    // The replaced span is as long as the new bytes, so the later fields keep their offsets.
    node.pcboardSys.replace(c.offset, c.bytes.size(), c.bytes);
    hw::DoorSession s = ReadNode(dir, node);
    c.check(s);
    hw::WritePcboardSys(s, TestContext());
    EXPECT_EQ(dir.Read("PCBOARD.SYS").substr(c.offset, c.written.size()), c.written);
  }
}

TEST(PcboardSys, BlankLastCallDateStaysBlank) {
  TempDir dir;
  PcboardNode node = MakePcboardNode(dir);
  hw::PutText(node.userFile, 400 + 87, 6, "");
  hw::DoorSession s = ReadNode(dir, node);
  EXPECT_EQ(s.lastCallDate, "");
  // Minutes and level are set to the values the node already holds, so a difference in USERS could
  // come only from the blank date.
  s.minutesRemaining = 45;
  s.securityLevel = 110;
  hw::WritePcboardSys(s, TestContext());
  EXPECT_EQ(dir.Read("USERS"), node.userFile);
}

TEST(PcboardSys, FaultsOfTheNodeFolder) {
  TempDir dir;
  {
    PcboardNode node = MakePcboardNode(dir);
    // 100 bytes end inside the 128-byte record, which has an exception type of its own rather than
    // a plain run-time error.
    node.pcboardSys.resize(100);
    EXPECT_THROW(ReadNode(dir, node), hw::ShortPcboardSys);
  }
  {
    // Five blanks are an empty connect rate. The door then ends with exit code 0, so the caller of
    // the reader sees a DoorExit and not a fault.
    const PcboardNode node = MakePcboardNode(dir, "     ");
    try {
      ReadNode(dir, node);
      ADD_FAILURE() << "an empty connect rate must end the door";
    } catch (const hw::DoorExit& e) {
      EXPECT_EQ(e.exitCode, 0);
    }
  }
  {
    PcboardNode node = MakePcboardNode(dir);
    node.pcboardDat.resize(node.pcboardDat.find("line 60"));
    try {
      ReadNode(dir, node);
      ADD_FAILURE() << "a short PCBOARD.DAT was accepted";
    } catch (const hw::RuntimeError& e) {
      EXPECT_EQ(e.number, hw::kErrInputPastEnd);
      EXPECT_EQ(e.lineTag, 50);
    }
  }
  {
    hw::DoorSession s;
    // The folder NOWHERE is never created, so the open itself fails.
    s.dropFilePath = dir.File("NOWHERE/PCBOARD.SYS");
    try {
      hw::ReadPcboardSys(s, TestContext());
      ADD_FAILURE() << "a missing PCBOARD.SYS was accepted";
    } catch (const hw::MissingDropFile& e) {
      EXPECT_EQ(e.lineTag, 50);
    }
  }
}

TEST(PcboardSys, LevelThatFitsNoByteStopsTheWriteBeforeAnyFileChanges) {
  for (int field = 0; field < 2; ++field) {
    TempDir dir;
    const PcboardNode node = MakePcboardNode(dir);
    hw::DoorSession s = ReadNode(dir, node);
    // The fixture holds 45 minutes, so a PCBOARD.SYS written before the range check would differ
    // from the original below.
    s.minutesRemaining = 5;
    // The record keeps these values in one byte, 0 to 255. 256 is one too high and -1 one too low;
    // either has to be refused, not cut to its low byte.
    if (field == 0) s.securityLevel = 256;
    if (field == 1) s.pageLength = -1;
    try {
      hw::WritePcboardSys(s, TestContext());
      ADD_FAILURE() << "field " << field;
    } catch (const hw::RuntimeError& e) {
      EXPECT_EQ(e.number, hw::kErrIllegalFunctionCall);
    }
    EXPECT_EQ(dir.Read("USERS"), node.userFile);
    EXPECT_EQ(dir.Read("PCBOARD.SYS"), node.pcboardSys);
  }
}

TEST(PcboardSys, PcbdatNamesTheBbsConfiguration) {
  TempDir dir;
  const PcboardNode node = MakePcboardNode(dir);
  WritePcboardNode(dir, node);
  dir.Write("CONF/MAIN.DAT", node.pcboardDat);
  // This replaces the good PCBOARD.DAT with a single line, so the path of USERS can come only from
  // the file PCBDAT names.
  dir.Write("PCBOARD.DAT", "not the one\r\n");
  setenv("PCBDAT", dir.File("CONF/MAIN.DAT").c_str(), 1);
  hw::DoorSession s;
  s.dropFilePath = dir.File("PCBOARD.SYS");
  hw::ReadPcboardSys(s, TestContext());
  // The environment belongs to the whole process; left set, the variable would reach tests that
  // run later.
  unsetenv("PCBDAT");
  EXPECT_EQ(s.usersFilePath, dir.File("USERS"));
}

}  // namespace

namespace {

// WWIV writes PCBOARD.SYS zero-filled: every text field NUL-padded. The NULs
// are padding: the caller's name holds none, and the BBS's user file gets none.
TEST(PcboardSys, ZeroFilledRecordAsWwivWritesIt) {
  TempDir dir;
  PcboardNode node = MakePcboardNode(dir);
  std::string rec(128, '\0');
  // Eight characters fill the four two-byte flags at offsets 0, 2, 4 and 6.
  hw::PutText(rec, 0, 8, "-1 0-1 0");
  rec[11] = 'Y';
  // A plain replace leaves the NULs behind the text, where PutText would fill the field with
  // blanks.
  rec.replace(18, 4, "9600");  // "9600" and a NUL
  hw::PutI16(rec, 23, 2);
  rec.replace(25, 4, "JOHN");
  rec.replace(56, 5, "14:05");
  rec.replace(84, 11, "JOHN CALLER");
  hw::PutI16(rec, 109, 45);
  rec[111] = 3;
  rec[125] = '2';
  node.pcboardSys = rec;
  hw::DoorSession s = ReadNode(dir, node);
  EXPECT_EQ(s.userName, "JOHN CALLER");
  EXPECT_EQ(s.firstName, "JOHN");
  EXPECT_EQ(s.baudText, "9600");
  // Offset 13 was never filled, so a field of nothing but NULs has to read as empty.
  EXPECT_EQ(s.lockedRateText, "");
  EXPECT_EQ(s.sysopFlag, "");
  s.minutesRemaining = 40;
  hw::WritePcboardSys(s, TestContext());
  EXPECT_EQ(dir.Read("USERS"), node.userFile);  // nothing in it changed
  // Only the two minute counts may change; the NUL padding has to come back as NULs, not as
  // blanks.
  std::string expected = rec;
  hw::PutI16(expected, 54, s.minutesUsed);
  hw::PutI16(expected, 109, 40);
  EXPECT_EQ(dir.Read("PCBOARD.SYS"), expected);
}

}  // namespace
