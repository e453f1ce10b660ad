// USERS.SYS sessions in both layouts: the caller's record read after the
// PCBoard files, and every file written back with only the door's bytes.
#include <gtest/gtest.h>

#include <cstdlib>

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

// USERS.SYS as the BBS writes it: NUL-padded texts, the record of the layout
// the version word selects, and 10 bytes of a following record.
std::string UsersSys(int16_t version, char aliasFlag) {
  // The long layout adds a flag byte and a 26-byte alias to the short one: 258 + 1 + 26 = 285.
  const size_t size = version >= 1500 ? 285 : 258;
  std::string r(size + 10, '\0');
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>((i * 13 + 5) % 253);
  // Clears the whole field before placing the text, or filler would remain behind it. The text
  // must not be longer than width, or it would run into the next field.
  auto nulText = [&](size_t off, size_t width, const std::string& text) {
    r.replace(off, width, std::string(width, '\0'));
    r.replace(off, text.size(), text);
  };
  hw::PutI16(r, 0, version);
  hw::PutU8(r, 39, 0);
  nulText(40, 26, "JOHN CALLER");
  nulText(66, 25, "SPRINGFIELD, IL");
  nulText(91, 13, "SECRET");
  nulText(104, 14, "217 555-0199");  // C strings: NUL-padded like the names
  nulText(118, 14, "217 555-0101");
  hw::PutText(r, 134, 6, "10:00 ");
  hw::PutU8(r, 140, 1);
  hw::PutText(r, 141, 1, "Z");
  hw::PutI16(r, 145, 110);
  hw::PutI16(r, 147, 42);
  hw::PutU8(r, 149, 24);
  hw::PutI16(r, 150, 14);
  hw::PutI16(r, 152, 203);
  hw::PutI32(r, 154, 100000);
  nulText(158, 31, "Likes trivia");
  hw::PutI16(r, 220, 30);
  hw::PutI16(r, 222, 1234);
  hw::PutI16(r, 226, 3);
  hw::PutI32(r, 228, 5000000);
  hw::PutI32(r, 232, 4000000);
  hw::PutU8(r, 236, 0);
  hw::PutI32(r, 250, 70000);  // more than 16 bits hold
  hw::PutI32(r, 254, 9);
  // In the short layout, bytes from 258 on belong to the next record and keep their filler.
  if (size == 285) {
    r[258] = aliasFlag;
    nulText(259, 26, "Johnny");
  }
  return r;
}

// The first two members go into the file; alias is the name the reader should give, empty when the
// layout has no alias or the flag is "0".
struct Layout {
  int16_t version;
  char aliasFlag;
  std::string alias;
};

class UsersSysLayout : public testing::TestWithParam<Layout> {};

TEST_P(UsersSysLayout, ReadsTheRecordAndWritesOnlyTheDoorsBytes) {
  const Layout& layout = GetParam();
  TempDir dir;
  unsetenv("PCBDAT");
  PcboardNode node = MakePcboardNode(dir);
  // Replaces the fixture's 991231, so the date checked below comes from this user record and has a
  // day number of its own.
  hw::PutText(node.userFile, 400 + 185, 6, "921221");
  hwtest::WritePcboardNode(dir, node);
  const std::string usersSys = UsersSys(layout.version, layout.aliasFlag);
  dir.Write("USERS.SYS", usersSys);

  hw::DoorSession s;
  s.dropFilePath = dir.File("USERS.SYS");
  ASSERT_TRUE(hw::ReadDropFile(s, TestContext()));
  EXPECT_EQ(s.dropFileKind, hw::kDropUsersSys);
  EXPECT_EQ(s.usersSysVersion, layout.version);
  EXPECT_EQ(s.userName, "JOHN CALLER");
  EXPECT_EQ(s.city, "SPRINGFIELD, IL");
  EXPECT_EQ(s.expertMode, "Y");
  EXPECT_EQ(s.securityLevel, 110);
  EXPECT_EQ(s.userComment, "Likes trivia");
  // The file holds 32 bits and the session 16: 70000 - 65536 leaves 4464.
  EXPECT_EQ(s.messagesRead, static_cast<int16_t>(70000 & 0xFFFF));
  EXPECT_EQ(s.aliasName, layout.alias);
  EXPECT_EQ(s.minutesLeft, 45);  // from PCBOARD.SYS
  EXPECT_EQ(s.expirationDate, "921221");

  // The writer adds these two for the minutes at offset 220: 30 - 5 = 25.
  s.elapsedMinutes = 30;
  s.timeAdjust = -5;
  s.minutesRemaining = 20;
  s.securityLevel = 120;
  hw::WriteDropFile(s, TestContext());

  std::string expected = usersSys;
  // The write turns byte 39 from 0 to 1, and the time at 134 becomes the 14:20 of TestContext.
  hw::PutU8(expected, 39, 1);
  hw::PutText(expected, 134, 6, "14:20 ");
  hw::PutI16(expected, 145, 120);
  hw::PutI16(expected, 220, 25);
  // 33603 + 334 + 21 = 33958, more than a signed 16-bit word holds, hence the unsigned put.
  hw::PutU16(expected, 222, 33958);  // 92-12-21
  // An alias the door left alone keeps its NUL padding; none (flag "0") is
  // written as blanks.
  if (layout.version >= 1500 && layout.alias.empty()) hw::PutText(expected, 259, 26, "");
  EXPECT_EQ(dir.Read("USERS.SYS"), expected);

  // PCBOARD.SYS keeps its language field; the user record gets the level and
  // the expert mode USERS.SYS gave, every other byte (the blanks after the
  // phone numbers too) as it was.
  EXPECT_EQ(dir.Read("PCBOARD.SYS").substr(80, 4), node.pcboardSys.substr(80, 4));
  EXPECT_EQ(hw::GetI16(dir.Read("PCBOARD.SYS"), 109), 20);
  std::string users = node.userFile;
  // The level is the one set above; the expert flag was "N" in this record and takes the "Y" from
  // USERS.SYS.
  hw::PutU8(users, 400 + 107, 120);
  hw::PutText(users, 400 + 98, 1, "Y");
  EXPECT_EQ(dir.Read("USERS"), users);
}

// 1499 and 1500 lie on either side of the version where the layout grows. The "x" flag is never
// used, as the short record has no such byte.
INSTANTIATE_TEST_SUITE_P(Versions, UsersSysLayout,
                         testing::Values(Layout{1499, 'x', ""}, Layout{1500, '1', "Johnny"},
                                         Layout{1500, '0', ""}));

TEST(UsersSys, DayNumbers) {
  struct Case {
    const char* date;
    int32_t day;
  };
  // The year part agrees with 365.25 days a year, cut to a whole number: 92 gives 33603 and 99
  // gives 36159. Months add the days of a common year, so 1 March 1992 is 59 + 1 although that
  // year has a 29 February. An empty or blank date is 0, and a month that is no number adds
  // nothing.
  for (const Case& c : {Case{"921221", 33603 + 334 + 21}, Case{"", 0}, Case{"      ", 0},
                        Case{"000101", 1}, Case{"920301", 33603 + 59 + 1},
                        Case{"991231", 36159 + 334 + 31}, Case{"92xx05", 33603 + 5}}) {
    EXPECT_EQ(hw::DayNumber(c.date), c.day) << c.date;
  }
}

TEST(UsersSys, ByteFieldsOutOfRangeStopTheWrite) {
  for (int field = 0; field < 2; ++field) {
    TempDir dir;
    unsetenv("PCBDAT");
    const PcboardNode node = MakePcboardNode(dir);
    hwtest::WritePcboardNode(dir, node);
    const std::string usersSys = UsersSys(1500, '1');
    dir.Write("USERS.SYS", usersSys);
    hw::DoorSession s;
    s.dropFilePath = dir.File("USERS.SYS");
    hw::ReadUsersSys(s, TestContext());
    // Both values exceed the 255 a byte can hold.
    if (field == 0) s.deleteFlag = 256;
    if (field == 1) s.pageLength = 300;
    try {
      hw::WriteUsersSys(s, TestContext());
      ADD_FAILURE() << "field " << field;
    } catch (const hw::RuntimeError& e) {
      EXPECT_EQ(e.number, hw::kErrIllegalFunctionCall);
    }
    // Neither file may change, so the range checks have to come before the first write.
    EXPECT_EQ(dir.Read("USERS.SYS"), usersSys);
    EXPECT_EQ(dir.Read("USERS"), node.userFile);
  }
}

// PCBoard 15 and Synchronet write version 1530 in a file of the 258-byte
// layout: read with that layout, written back at its own length.
TEST(UsersSys, VersionOf1500AndMoreInAShortFileIsTheShortLayout) {
  // 258 bytes are exactly the short record; 270 are more than that but less than the 285 of the
  // long one.
  for (const size_t length : {size_t{258}, size_t{270}}) {
    TempDir dir;
    unsetenv("PCBDAT");
    hwtest::WritePcboardNode(dir, MakePcboardNode(dir));
    std::string usersSys = UsersSys(1530, '1').substr(0, length);
    dir.Write("USERS.SYS", usersSys);
    hw::DoorSession s;
    s.dropFilePath = dir.File("USERS.SYS");
    hw::ReadUsersSys(s, TestContext());
    EXPECT_EQ(s.usersSysVersion, 1530);
    EXPECT_EQ(s.keptUsersSys.size(), 258u);
    EXPECT_EQ(s.userName, "JOHN CALLER");
    // At 270 bytes the "1" flag and the start of the alias are in the file, yet they lie past the
    // short record and must not be read as a name.
    EXPECT_EQ(s.aliasName, "");
    s.minutesRemaining = 20;
    hw::WriteUsersSys(s, TestContext());
    hw::PutU8(usersSys, 39, 1);
    hw::PutText(usersSys, 134, 6, "14:20 ");
    // The day number is 36524, which does not fit a signed word; the cast keeps its low 16 bits,
    // the same two bytes in the file.
    hw::PutI16(usersSys, 222, static_cast<int16_t>(hw::DayNumber("991231")));
    EXPECT_EQ(dir.Read("USERS.SYS"), usersSys) << length;
  }
}

TEST(UsersSys, ShortFilesAreReported) {
  TempDir dir;
  unsetenv("PCBDAT");
  PcboardNode node = MakePcboardNode(dir);
  hwtest::WritePcboardNode(dir, node);
  // Version 1500 asks for the long layout, but the message counts against 258, the least any
  // USERS.SYS must have.
  dir.Write("USERS.SYS", UsersSys(1500, '1').substr(0, 200));
  hw::DoorSession s;
  s.dropFilePath = dir.File("USERS.SYS");
  try {
    hw::ReadUsersSys(s, TestContext());
    ADD_FAILURE() << "a 200-byte USERS.SYS was accepted";
  } catch (const hw::RuntimeError& e) {
    EXPECT_EQ(e.number, hw::kErrInputPastEnd);
    EXPECT_EQ(e.detail, "USERS.SYS: 200 bytes, shorter than its 258-byte record");
  }
  // One byte less than the 128-byte record. USERS.SYS is still short as well, so the exception
  // below also shows that PCBOARD.SYS is read first.
  node.pcboardSys.resize(127);
  hwtest::WritePcboardNode(dir, node);
  EXPECT_THROW(hw::ReadUsersSys(s, TestContext()), hw::ShortPcboardSys);
}

}  // namespace
