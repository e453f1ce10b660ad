#include "game/session_log.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace {

TEST(SessionLog, PrintZonesAlwaysAdvance) {
  struct Case {
    size_t nameLength;
    size_t dateColumn;  // 1-based
  };
  const Case cases[] = {{0, 15}, {1, 15}, {13, 15}, {14, 29}, {15, 29}, {27, 29}, {28, 43}};
  for (const Case& c : cases) {
    const std::string name(c.nameLength, 'n');
    const std::string line = zq::LogEntryLine(name, "03-21-2026", "14:03:00");
    EXPECT_EQ(line.find("03-21-2026"), c.dateColumn - 1) << c.nameLength;
    // The date's 10 characters from a zone start leave 4 blanks to the time.
    EXPECT_EQ(line.substr(c.dateColumn - 1), "03-21-2026    14:03:00") << c.nameLength;
    EXPECT_EQ(line.substr(0, c.nameLength), name);
  }
}

TEST(SessionLog, EntryAppendedAsThreeLines) {
  hwtest::TempDir dir;
  const std::string sep = zq::LogSeparator();
  ASSERT_EQ(sep.size(), 77u);
  EXPECT_EQ(sep.substr(0, 4), "/\\/\\");
  EXPECT_EQ(sep.back(), '/');

  zq::AppendSessionLog("JOHN DOE", {2026, 3, 21, 9, 5, 7, 0});
  zq::AppendSessionLog("ANN", {2026, 3, 22, 23, 0, 0, 0});
  const std::string first = sep + "\r\nJOHN DOE      03-21-2026    09:05:07\r\n" + sep + "\r\n";
  const std::string second = sep + "\r\nANN           03-22-2026    23:00:00\r\n" + sep + "\r\n";
  EXPECT_EQ(dir.Read("ZQKWZ.LOG"), first + second);
}

}  // namespace
