// Drop files a BBS leaves broken (empty after its disk filled, cut in half, one
// byte, random bytes): each is refused at start-up with the usual error report
// naming the file and the line, no call starts, and the file is left as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "door/open_door.hpp"
#include "platform/errors.hpp"
#include "support/chain_txt_lines.hpp"
#include "support/door_harness.hpp"
#include "support/text_lines.hpp"

namespace hwtest {
namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/tests/dropfiles/fixtures/" + name,
                   std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// Fixed-seed random bytes with a line end now and then. Without the DOS end of
// file (Ctrl-Z, where a reader stops), they run to as many lines as a format has.
std::string RandomBytes(size_t size, uint32_t seed, bool withDosEnd) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(gen() & 0xFF);
    if (!withDosEnd && c == '\x1A') c = 'Z';
    if (gen() % 40 == 0) c = '\n';
  }
  return bytes;
}

struct Format {
  const char* name;  // as the configuration names it
  std::string good;  // a whole file as a BBS writes it
};

std::vector<Format> Formats() {
  return {
      {"DOOR.SYS", Fixture("door_sys_52.txt")},
      {"CALLINFO.BBS", Fixture("callinfo.bbs")},
      {"DORINFO1.DEF", Fixture("dorinfo1.def")},
      {"SFDOORS.DAT", Fixture("sfdoors.dat")},
      {"GTUSER.BBS", Fixture("gtuser.bbs")},
      {"TRIBBS.SYS", Fixture("tribbs.sys")},
      {"USERINFO.DAT", Fixture("userinfo.dat")},
      {"DOOR32.SYS", JoinLines({"2", "0", "38400", "The Trivia Pit", "17", "John Caller", "Johnny",
                                "50", "45", "1", "1"})},
      {"CHAIN.TXT", JoinLines(ChainTxtLines())},
  };
}

TEST(BrokenDropFiles, AreRefusedNamingFileAndLineAndLeftAsTheyWere) {
  uint32_t seed = 1;
  for (const Format& f : Formats()) {
    const std::string half = f.good.substr(0, f.good.size() / 2);
    const std::pair<const char*, std::string> kinds[] = {
        {"empty", ""},
        {"one byte", f.good.substr(0, 1)},
        {"half", half},
        {"random", RandomBytes(4096, seed++, true)},
        {"random lines", RandomBytes(4096, seed++, false)},
    };
    for (const auto& [kind, bytes] : kinds) {
      SCOPED_TRACE(std::string(f.name) + ", " + kind);
      DoorHarness h;
      h.Dir().Write("DOOR.CFG", JoinLines({f.name, "THE TEST BBS", "SAM", "SYSOP"}));
      // USERINFO.DAT comes with a good DOOR.SYS beside it.
      if (std::string(f.name) == "USERINFO.DAT")
        h.Dir().Write("DOOR.SYS", Fixture("door_sys_52.txt"));
      h.Dir().Write(f.name, bytes);

      EXPECT_EQ(h.Run([&] { hw::OpenDoor(h.Door(), "DOOR.CFG"); }), hw::kExitErrorReport);

      const std::regex named(std::string(f.name) + " line \\d+: .+");
      EXPECT_TRUE(std::regex_match(h.LocalRow(22), named)) << h.LocalRow(22);
      const std::string log = h.Dir().Read("HATCHW.ERR");
      EXPECT_EQ(log.rfind("Hatchwork: ERROR # ", 0), 0u) << log;
      const size_t detail = log.find("\r\n  ");
      ASSERT_NE(detail, std::string::npos) << log;
      EXPECT_TRUE(std::regex_match(log.substr(detail + 4, log.size() - detail - 6), named)) << log;
      EXPECT_NE(h.Dir().Read("CALLS.LOG").find(std::string(f.name) + " line "), std::string::npos);
      EXPECT_EQ(h.CallerReceived(), "");
      EXPECT_EQ(h.Dir().Read(f.name), bytes) << "the BBS's file was changed";
    }
  }
}

}  // namespace
}  // namespace hwtest
