#include "platform/dos_path.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.hpp"

namespace hw {
namespace {

TEST(ResolveDosPath, FindsNestedNamesIgnoringCase) {
  hwtest::TempDir dir;
  dir.Write("Doors/ZQ/DOOR.SYS", "x");
  dir.Write("Doors/ZQ/players.dat", "x");
  dir.Write("Doors/ZQ/screens/Menu.ANS", "x");
  struct Case {
    const char* dosName;
    const char* expected;
  };
  const Case cases[] = {
      {"Doors/ZQ/DOOR.SYS", "Doors/ZQ/DOOR.SYS"},
      {"doors\\zq\\door.sys", "Doors/ZQ/DOOR.SYS"},
      {"DOORS\\ZQ\\PLAYERS.DAT", "Doors/ZQ/players.dat"},
      {"C:doors/zq/SCREENS/menu.ans", "Doors/ZQ/screens/Menu.ANS"},
      {"c:\\doors\\zq\\Door.Sys", "/doors/zq/Door.Sys"},  // drive dropped: from the root
      {"doors\\\\zq\\\\door.sys", "Doors/ZQ/DOOR.SYS"},
      {".\\doors\\zq\\..\\ZQ\\door.sys", "./Doors/ZQ/../ZQ/DOOR.SYS"},
      // Missing names keep their spelling, under the directories that were found.
      {"doors\\zq\\NEW.TXT", "Doors/ZQ/NEW.TXT"},
      {"doors\\nowhere\\door.sys", "Doors/nowhere/door.sys"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveDosPath(c.dosName), c.expected) << c.dosName;
  }
}

TEST(ResolveDosPath, AbsoluteNamesAndTies) {
  hwtest::TempDir dir;
  dir.Write("BBS/door.sys", "lower");
  dir.Write("BBS/DOOR.SYS", "upper");
  // Exact spellings win; otherwise the choice between two matches is stable.
  EXPECT_EQ(ResolveDosPath(dir.Path() + "\\BBS\\door.sys"), dir.Path() + "/BBS/door.sys");
  EXPECT_EQ(ResolveDosPath(dir.Path() + "\\bbs\\Door.Sys"), dir.Path() + "/BBS/DOOR.SYS");
}

TEST(ResolveDosPath, OnlyAsciiLettersFoldCase) {
  hwtest::TempDir dir;
  dir.Write(
      "\x81"
      "ber.txt",
      "x");  // CP437 lower-case u-umlaut
  EXPECT_EQ(ResolveDosPath("\x9A"
                           "BER.TXT"),
            "\x9A"
            "BER.TXT");
  EXPECT_EQ(ResolveDosPath("\x81"
                           "BER.TXT"),
            "\x81"
            "ber.txt");
}

}  // namespace
}  // namespace hw

namespace hw {
namespace {

// Inside a folder others may write, an upper-case twin could be anyone's: case
// is folded only in the sysop's own folders.
TEST(ResolveDosPath, NoCaseFoldingWhereOthersMayWrite) {
  hwtest::TempDir dir;
  struct Case {
    mode_t mode;
    bool folds;
  };
  const Case cases[] = {{0755, true}, {0775, false}, {0757, false}, {01777, false}, {01755, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dir.Write("shared/node1/door.sys", "x");
    ASSERT_EQ(chmod(dir.File("shared").c_str(), c.mode), 0);
    EXPECT_EQ(ResolveDosPath("shared/NODE1/DOOR.SYS"),
              c.folds ? "shared/node1/door.sys" : "shared/NODE1/DOOR.SYS");
    EXPECT_EQ(ResolveDosPath("shared/node1/DOOR.SYS"), "shared/node1/door.sys");
  }
}

}  // namespace
}  // namespace hw
