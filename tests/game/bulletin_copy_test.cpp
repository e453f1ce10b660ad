#include <gtest/gtest.h>

#include <filesystem>

#include "game/exit_sequence.hpp"
#include "support/temp_dir.hpp"

namespace {

TEST(BulletinCopy, ReachesFilesAndFoldersAndPassesOverFailures) {
  hwtest::TempDir dir;
  dir.Write("ZQKWZ1G.BLT", "ansi list\r\n");
  dir.Write("bbs/blt/keep", "");
  struct Case {
    const char* destination;
    const char* landsAt;  // empty: nothing is written
  };
  const Case cases[] = {
      {"BBS\\BLT\\BLT5", "bbs/blt/BLT5"},    // a file, folders matched ignoring case
      {" bbs\\blt\\BLT6 ", "bbs/blt/BLT6"},  // blanks around the line
      {"BBS\\BLT", "bbs/blt/ZQKWZ1G.BLT"},   // an existing folder
      {"NEWDIR\\", ""},                      // a missing folder: the copy fails unnoticed
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_NO_THROW(zq::CopyBulletin("ZQKWZ1G.BLT", c.destination)) << c.destination;
    if (*c.landsAt != '\0') {
      EXPECT_EQ(dir.Read(c.landsAt), "ansi list\r\n") << c.destination;
    }
  }
  EXPECT_NO_THROW(zq::CopyBulletin("MISSING.BLT", "OUT.BLT"));
  // A drive alone is its current folder (here the door's), never the root.
  const std::filesystem::path atRoot = "/ZQKWZ1G.BLT";
  const bool rootHadOne = std::filesystem::exists(atRoot);
  EXPECT_NO_THROW(zq::CopyBulletin("ZQKWZ1G.BLT", "C:"));
  EXPECT_EQ(dir.Read("ZQKWZ1G.BLT"), "ansi list\r\n");
  if (!rootHadOne && std::filesystem::exists(atRoot)) {
    std::filesystem::remove(atRoot);
    ADD_FAILURE() << "\"C:\" sent the bulletin to the root folder";
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("NEWDIR")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("OUT.BLT")));
}

}  // namespace
