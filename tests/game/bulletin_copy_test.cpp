#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

// What SYSOP.CFG names is written into, never replaced: a device stays a
// device, a FIFO a FIFO, a symbolic link a link with its target holding the
// bulletin (the temporary file made beside the target, not the link).
TEST(BulletinCopy, WritesIntoDevicesAndThroughLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  hwtest::TempDir dir;
  dir.Write("ZQKWZ1G.BLT", "ansi list\r\n");
  dir.Write("ZQKWZ1.BLT", "plain list\r\n");
  dir.Write("bbs/text/BULL5.TXT", "old list\r\n");
  ASSERT_EQ(mknod(dir.File("NULDEV").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // as /dev/null
  ASSERT_EQ(mkfifo(dir.File("PIPE").c_str(), 0666), 0);
  ASSERT_EQ(symlink("bbs/text/BULL5.TXT", dir.File("BULL5.LNK").c_str()), 0);
  ASSERT_EQ(symlink("bbs/text/NEW.TXT", dir.File("NEW.LNK").c_str()), 0);  // not there yet

  zq::CopyBulletin("ZQKWZ1G.BLT", "NULDEV");
  zq::CopyBulletin("ZQKWZ1G.BLT", "/dev/null");
  zq::CopyBulletin("ZQKWZ1.BLT", "PIPE");  // nobody reads it: the copy fails, unnoticed
  zq::CopyBulletin("ZQKWZ1.BLT", "bull5.lnk");
  zq::CopyBulletin("ZQKWZ1G.BLT", "NEW.LNK");

  struct stat st {};
  ASSERT_EQ(lstat(dir.File("NULDEV").c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
  ASSERT_EQ(lstat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  ASSERT_EQ(lstat(dir.File("PIPE").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  for (const char* link : {"BULL5.LNK", "NEW.LNK"}) {
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File(link))) << link;
  }
  EXPECT_EQ(dir.Read("bbs/text/BULL5.TXT"), "plain list\r\n");
  EXPECT_EQ(dir.Read("bbs/text/NEW.TXT"), "ansi list\r\n");
  for (const std::string& folder : {dir.Path(), dir.File("bbs/text")}) {
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      EXPECT_EQ(e.path().filename().string().find(".hwtmp-"), std::string::npos) << e.path();
    }
  }
}

}  // namespace
