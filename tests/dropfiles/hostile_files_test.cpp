// Drop files no BBS should write: junk bytes, empty files, mixed line ends.
// Every reader ends in its documented result or a run-time error, never a
// crash, a hang or a stray exception.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "drop_test_util.hpp"
#include "dropfiles/drop_files.hpp"
#include "pcboard_fixture.hpp"
#include "platform/errors.hpp"

namespace {

using hwtest::AnyLines;
using hwtest::FixtureBytes;
using hwtest::JoinLines;
using hwtest::TempDir;
using hwtest::TestContext;

// Equal arguments give equal bytes, so a failing seed can be replayed. With withLineEnds about one
// byte in twelve becomes CR or LF; without it those two bytes still turn up by chance.
std::string Junk(size_t size, uint32_t seed, bool withLineEnds) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(gen() & 0xFF);
    if (withLineEnds && gen() % 12 == 0) c = (gen() & 1) ? '\n' : '\r';
  }
  return bytes;
}

// Reads then writes; returns how the reader ended.
enum class Outcome { kRead, kRuntimeError, kOther };

// kRead needs both the read and the write to finish, so an error from the writer counts the same
// as one from the reader. An exception of a type not caught here leaves the function and fails the
// test.
Outcome ReadAndWrite(const TempDir& dir, const std::string& name) {
  hw::DoorSession s;
  s.dropFilePath = dir.File(name);
  try {
    if (!hw::ReadDropFile(s, TestContext())) return Outcome::kOther;
    hw::WriteDropFile(s, TestContext());
    return Outcome::kRead;
  } catch (const hw::RuntimeError&) {
    return Outcome::kRuntimeError;
  } catch (const hw::ShortPcboardSys&) {
    return Outcome::kRuntimeError;
  } catch (const hw::DoorExit&) {
    return Outcome::kRuntimeError;  // the documented silent end (no connect rate)
  }
}

// ReadAndWrite sets nothing but the path, so the file name alone selects the reader.
const char* const kTextNames[] = {"DOOR.SYS",    "CALLINFO.BBS", "DORINFO1.DEF",
                                  "SFDOORS.DAT", "GTUSER.BBS",   "TRIBBS.SYS"};

TEST(HostileFiles, JunkAndEmptyTextFiles) {
  for (const char* name : kTextNames) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      TempDir dir;
      // Sizes run from 161 bytes at seed 1 to 1907 at seed 19, and seed 20 is the empty file. Even
      // seeds carry extra line ends, which spreads the junk over many short lines.
      dir.Write(name, seed == 20 ? std::string() : Junk(64 + seed * 97, seed, seed % 2 == 0));
      EXPECT_NE(ReadAndWrite(dir, name), Outcome::kOther) << name << " seed " << seed;
    }
  }
}

TEST(HostileFiles, EveryLineOfAGoodFileTurnedToJunk) {
  struct Format {
    const char* name;
    const char* fixture;
  };
  for (const Format& f :
       {Format{"DOOR.SYS", "door_sys_52.txt"}, Format{"CALLINFO.BBS", "callinfo.bbs"},
        Format{"DORINFO1.DEF", "dorinfo1.def"}, Format{"SFDOORS.DAT", "sfdoors.dat"},
        Format{"TRIBBS.SYS", "tribbs.sys"}, Format{"USERINFO.DAT", "userinfo.dat"}}) {
    const std::vector<std::string> good = AnyLines(FixtureBytes(f.fixture));
    for (size_t i = 0; i < good.size(); ++i) {
      TempDir dir;
      std::vector<std::string> lines = good;
      std::string junk = Junk(300, static_cast<uint32_t>(i + 1), false);
      // A CR or LF inside the junk would split the line and shift the ones after it. Replacing
      // them keeps the junk in line i and the rest of the file in place.
      for (char& c : junk) {
        if (c == '\r' || c == '\n') c = '9';
      }
      // Even indexes get raw bytes, odd ones 20000 digits: a well-formed number far beyond any
      // integer type.
      lines[i] = i % 2 == 0 ? junk : std::string(20000, '9');
      dir.Write(f.name, JoinLines(lines));
      // The USERINFO.DAT reader needs DOOR.SYS beside it; without that file the run would end
      // before reaching the junk line.
      if (std::string(f.name) == "USERINFO.DAT")
        dir.Write("DOOR.SYS", FixtureBytes("door_sys_52.txt"));
      EXPECT_NE(ReadAndWrite(dir, f.name), Outcome::kOther) << f.name << " line " << i + 1;
    }
  }
}

TEST(HostileFiles, JunkPcboardRecords) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    TempDir dir;
    hwtest::PcboardNode node = hwtest::MakePcboardNode(dir);
    // Every third seed gives 90 bytes, which is less than the 128-byte record. The patches below
    // end at offset 25, so they fit in that size too.
    node.pcboardSys = Junk(seed % 3 == 0 ? 90 : 144, seed, false);
    if (seed % 2 == 0) node.pcboardSys.replace(18, 5, "2400 ");  // past the connect-rate exit
    // Port 2 as a little-endian word. The explicit length keeps the NUL, at which a plain literal
    // would end.
    if (seed % 4 == 0) node.pcboardSys.replace(23, 2, std::string("\x02\x00", 2));
    hwtest::WritePcboardNode(dir, node);
    EXPECT_NE(ReadAndWrite(dir, "PCBOARD.SYS"), Outcome::kOther) << seed;
  }
}

TEST(HostileFiles, MixedLineEndsReadAsLines) {
  TempDir dir;
  const std::vector<std::string> lines = AnyLines(FixtureBytes("door_sys_52.txt"));
  std::string mixed;
  for (size_t i = 0; i < lines.size(); ++i) mixed += lines[i] + (i % 3 == 0 ? "\n" : "\r\n");
  dir.Write("DOOR.SYS", mixed);
  hw::DoorSession s;
  s.dropFilePath = dir.File("DOOR.SYS");
  hw::ReadDoorSys(s, TestContext());
  EXPECT_EQ(s.userName, "John Q Caller");
  EXPECT_EQ(s.messagesLeft, 9);
  // The reader fills minutesLeft but the writer takes minutesRemaining, so the test has to set it
  // to get the same minutes back.
  s.minutesRemaining = 45;
  hw::WriteDoorSys(s, TestContext());
  std::vector<std::string> expected = lines;
  expected[16] = "12-21-92";
  // JoinLines puts one kind of line end throughout, so the mixed ends do not survive the write.
  EXPECT_EQ(dir.Read("DOOR.SYS"), JoinLines(expected));
}

TEST(HostileFiles, DosEndOfFileMarkEndsTheText) {
  // The mark comes right after the last text, after its line end, and with more lines behind it.
  for (const std::string tail : {"\x1A", "\r\n\x1A", "\r\n\x1A\r\ngarbage after the end\r\n"}) {
    TempDir dir;
    std::string bytes = FixtureBytes("dorinfo1.def");
    bytes.resize(bytes.size() - 2);  // the last line's CR LF
    dir.Write("DORINFO1.DEF", bytes + tail);
    hw::DoorSession s;
    s.dropFilePath = dir.File("DORINFO1.DEF");
    hw::ReadDorinfo(s, TestContext());
    EXPECT_EQ(s.minutesLeft, 45);
    // Text after the mark must not be kept as extra lines, or the write below would put it back
    // into the file.
    EXPECT_EQ(s.extraLastLine, "");
    EXPECT_TRUE(s.extraDropLines.empty());
    s.minutesRemaining = 45;
    hw::WriteDorinfo(s, TestContext());
    EXPECT_EQ(dir.Read("DORINFO1.DEF"), FixtureBytes("dorinfo1.def"));
  }
}

}  // namespace
