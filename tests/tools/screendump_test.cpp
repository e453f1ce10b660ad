// zqtool screendump: a screen file's layout as the local console leaves it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run_tool.hpp"
#include "support/temp_dir.hpp"

namespace {

using tooltest::RunTool;

// A line end closes a line and does not open one, so output that ends in a line end adds no empty
// last string. The counts of 25 and 51 below depend on this.
std::vector<std::string> OutputLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// attr is one cell's attribute byte as two hex digits, so a full row of 80 cells is 160
// characters.
std::string Cells(const std::string& attr, int count) {
  std::string hex;
  for (int i = 0; i < count; ++i) hex += attr;
  return hex;
}

TEST(ScreenDump, TextAndColoursAtTheirPlaces) {
  hwtest::TempDir d;
  d.Write("0001.DAT",
          "\x1b[2J\x1b[3;10H\x1b[1;33;44mHello\x1b[0m there"
          "\x1b[5;1H\x1b[5;31m\xC9\xCD\xBB\x01\x1b[0m"
          "\x1b[25;75HEnd");
  const auto run = RunTool({"screendump", "0001.DAT", "--attrs"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = OutputLines(run.out);
  // 25 text rows, an empty separator and 25 attribute rows make 51. The text of screen row n is
  // lines[n - 1], its attributes are lines[25 + n].
  ASSERT_EQ(lines.size(), 51u) << run.out;

  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[2], std::string(9, ' ') + "Hello there");
  EXPECT_EQ(lines[4], "\u2554\u2550\u2557\u263A");
  EXPECT_EQ(lines[24], std::string(74, ' ') + "End");
  EXPECT_EQ(lines[25], "");

  const std::string& row3 = lines[25 + 3];
  // The high digit is the background, the low one the foreground: 1 is blue, E is yellow (6) plus
  // 8 for bold. The reset before " there" brings back 07, and 9 + 5 + 66 fills the 80 cells.
  EXPECT_EQ(row3, Cells("07", 9) + Cells("1E", 5) + Cells("07", 66));  // bright yellow on blue
  EXPECT_EQ(lines[25 + 5], Cells("84", 4) + Cells("07", 76));          // blinking red
}

// The whole screen is the window: a 26th line scrolls the first one away.
TEST(ScreenDump, TextPastRow25Scrolls) {
  hwtest::TempDir d;
  std::string bytes;
  for (int n = 1; n <= 26; ++n) bytes += "line " + std::to_string(n) + (n < 26 ? "\r\n" : "");
  d.Write("LONG.ANS", bytes);
  const auto run = RunTool({"screendump", "LONG.ANS"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = OutputLines(run.out);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines.front(), "line 2");
  EXPECT_EQ(lines.back(), "line 26");
}

TEST(ScreenDump, UsageAndMissingFile) {
  hwtest::TempDir d;
  d.Write("0001.DAT", "x");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"screendump"},
                                               {"screendump", "0001.DAT", "--colours"},
                                               {"screendump", "GONE.DAT"}}) {
    const auto run = RunTool(args);
    EXPECT_EQ(run.exitCode, 2) << args.back();
    EXPECT_EQ(run.out, "") << args.back();
  }
}

}  // namespace
