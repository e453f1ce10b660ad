/*
 * Checks the text and the file of the session log: how a name, date and time fall into columns,
 * and how an entry is framed by separators. AppendSessionLog takes no path, so the tests read
 * ZQKWZ.LOG from the temporary folder they set up first. One test appends from two processes at
 * once.
 */
#include "game/session_log.hpp"

#include <gtest/gtest.h>

#include <map>

#include "support/child_processes.hpp"
#include "support/temp_dir.hpp"

namespace {

TEST(SessionLog, PrintZonesAlwaysAdvance) {
  struct Case {
    size_t nameLength;
    size_t dateColumn;  // 1-based
  };
  // Zones are 14 columns wide and start at 1, 15, 29 and 43. A name of 13 leaves column 14 blank
  // and the date at 15; a name of 14 fills its zone, so the date moves on to 29.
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

// Two doors starting together, again and again: the log holds whole entries
// only, each name's line between its two separators.
TEST(SessionLog, EntriesOfDoorsStartingTogetherNeverInterleave) {
  hwtest::TempDir dir;
  constexpr int kDoors = 2;
  constexpr int kStarts = 100;
  // Separate processes do the appending, so nothing held in one process's memory can keep the
  // entries apart.
  hwtest::RunInChildren(kDoors, [](int door) {
    const std::string name = "NODE " + std::to_string(door + 1) + " CALLER";
    for (int i = 0; i < kStarts; ++i) zq::AppendSessionLog(name, {2026, 3, 21, 9, 5, 7, 0});
  });
  const std::string sep = zq::LogSeparator() + "\r\n";
  const std::string log = dir.Read("ZQKWZ.LOG");
  std::map<std::string, int> entries;
  size_t at = 0;
  // Each turn consumes one whole entry: separator, name line, separator. A torn or mixed entry
  // fails at the byte where the pattern breaks.
  while (at < log.size()) {
    ASSERT_EQ(log.compare(at, sep.size(), sep), 0) << "at byte " << at;
    const size_t end = log.find("\r\n", at + sep.size());
    ASSERT_NE(end, std::string::npos);
    // 13 is the length of "NODE 1 CALLER", so the date and time stay out of the key.
    ++entries[log.substr(at + sep.size(), 13)];
    ASSERT_EQ(log.compare(end + 2, sep.size(), sep), 0) << "at byte " << end + 2;
    at = end + 2 + sep.size();
  }
  EXPECT_EQ(entries,
            (std::map<std::string, int>{{"NODE 1 CALLER", kStarts}, {"NODE 2 CALLER", kStarts}}));
}

// The sysop reads the log in a terminal: a name's control bytes are blanks there.
TEST(SessionLog, NameCannotDriveTheSysopsTerminal) {
  hwtest::TempDir dir;
  zq::AppendSessionLog("EVIL\x1b]0;OWNED\x07\x7f", {2026, 3, 21, 9, 5, 7, 0});
  const std::string log = dir.Read("ZQKWZ.LOG");
  // Each of the three control bytes becomes one blank, which keeps the name at 15 characters; 13
  // more blanks bring the date to column 29.
  EXPECT_NE(log.find("\r\nEVIL ]0;OWNED  " + std::string(13, ' ') + "03-21-2026"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find_first_of("\x1b\x07\x7f"), std::string::npos);
}

}  // namespace
