/*
 * Checks the top ten list from single lines up to the files on disk. The first tests call the
 * parsing, merging and layout functions directly and compare exact text. The TopTenFiles tests run
 * WriteTopTen in a temporary folder and read back the data file and both bulletins, with damaged
 * input and parallel writers among the cases. The fixed time kNow makes the printed dates
 * predictable, so changing it breaks the expected lines.
 */
#include "bulletin/top_ten.hpp"

#include <gtest/gtest.h>

#include "platform/errors.hpp"
#include "platform/name_for_others.hpp"
#include "platform/numbers.hpp"
#include "support/child_processes.hpp"
#include "support/temp_dir.hpp"
#include "support/text_lines.hpp"

namespace {

using zq::TopTenTable;

const hw::LocalTime kNow{2026, 3, 21, 14, 3, 0, 0};

// Fills the places not given with the "NO NAME" entry of a new list. The copying loop has no
// bound, so pass no more entries than the table holds.
TopTenTable Table(std::initializer_list<zq::TopTenEntry> entries) {
  TopTenTable t;
  size_t i = 0;
  for (const auto& e : entries) t[i++] = e;
  for (; i < t.size(); ++i) t[i] = {0, "NO NAME"};
  return t;
}

// The G goes before the first dot of the file name, and dots in folder names do not count. The
// stem is cut to seven characters first, so the result stays within eight: "TOPTENXY" becomes
// "TOPTENX" plus "G".
TEST(TopTen, AnsiBulletinNameAddsG) {
  const std::pair<const char*, const char*> cases[] = {
      {"ZQKWZ1.BLT", "ZQKWZ1G.BLT"},
      {"C:\\BBS\\ZQKWZ1.BLT", "C:\\BBS\\ZQKWZ1G.BLT"},
      {"TOPTENXY.BLT", "TOPTENXG.BLT"},
      {"SCORES", "SCORESG"},
      {"LONGNAMES", "LONGNAMG"},
      {"A.B.C", "AG.B.C"},
      {"C:\\BBS.DIR\\TOP", "C:\\BBS.DIR\\TOPG"},
      {"/srv/bbs.d/TOP.BLT", "/srv/bbs.d/TOPG.BLT"},
      {"bbs.d/scores", "bbs.d/scoresG"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(zq::AnsiBulletinName(in), out) << in;
}

// The line splits at its first comma, so "x,A,B" keeps "A,B" as the name. A score that is not a
// number reads as 0, but one too large for 32 bits throws.
TEST(TopTen, ParseEntryLine) {
  struct Case {
    const char* line;
    int32_t score;
    const char* name;
  };
  const Case cases[] = {
      {" 120 ,John Doe", 120, "John Doe"},
      {"0,NO NAME", 0, "NO NAME"},
      {"-5 ,Neg", -5, "Neg"},
      {"no comma", 0, ""},
      {"x,A,B", 0, "A,B"},
      {"12.5,Half", 12, "Half"},
  };
  for (const Case& c : cases) {
    zq::TopTenEntry e = zq::ParseEntryLine(c.line);
    EXPECT_EQ(e.score, c.score) << c.line;
    EXPECT_EQ(e.name, c.name) << c.line;
  }
  EXPECT_THROW(zq::ParseEntryLine("99999999999,Big"), hw::RuntimeError);
}

TEST(TopTen, MergeAndSort) {
  struct Case {
    const char* what;
    TopTenTable before;
    std::string user;
    int32_t score;
    std::vector<std::pair<int32_t, std::string>> top;  // first entries after the merge
  };
  // A caller is matched by the name as it is stored: "john doe" finds "John Doe" and replaces 50
  // with 30, although that is lower. The trailing blank in "JOHN DOE " makes it another name, so
  // both entries stay. A caller not yet listed must beat the tenth score, not just equal it.
  const Case cases[] = {
      {"new list, 0 does not enter", Table({}), "JOHN DOE", 0, {{0, "NO NAME"}}},
      {"new list, 10 becomes first", Table({}), "JOHN DOE", 10, {{10, "John Doe"}, {0, "NO NAME"}}},
      {"listed caller set lower and re-sorted",
       Table({{50, "John Doe"}, {40, "Ann"}}),
       "john doe",
       30,
       {{40, "Ann"}, {30, "John Doe"}}},
      {"names compared untrimmed",
       Table({{50, "John Doe"}}),
       "JOHN DOE ",
       60,
       {{60, "John Doe "}, {50, "John Doe"}}},
      {"equal to entry 10 does not enter",
       Table({{90, "A"},
              {80, "B"},
              {70, "C"},
              {60, "D"},
              {50, "E"},
              {40, "F"},
              {30, "G"},
              {20, "H"},
              {10, "I"},
              {5, "J"}}),
       "NEW",
       5,
       {{90, "A"}}},
      {"equal scores keep their order",
       Table({{20, "A"}, {10, "B"}, {10, "C"}}),
       "D",
       10,
       {{20, "A"}, {10, "B"}, {10, "C"}, {10, "D"}}},
      {"line ends in a name become blanks, so its data-file line stays whole",
       Table({{20, "A"}}),
       "ann\nlee\r",
       30,
       {{30, "Ann Lee "}, {20, "A"}}},
      {"the cleaned name is found again",
       Table({{30, "Ann Lee "}, {20, "A"}}),
       "ANN\nLEE\r",
       10,
       {{20, "A"}, {10, "Ann Lee "}}},
  };
  for (const Case& c : cases) {
    TopTenTable t = c.before;
    zq::MergeScore(t, c.user, c.score);
    // The merge may leave the table out of order, as when John Doe drops to 30 below Ann's 40, so
    // the sort has to follow.
    zq::SortTopTen(t);
    for (size_t i = 0; i < c.top.size(); ++i) {
      EXPECT_EQ(t[i].score, c.top[i].first) << c.what << " entry " << i + 1;
      EXPECT_EQ(t[i].name, c.top[i].second) << c.what << " entry " << i + 1;
    }
    // The top list of this case holds only the first entry, which would pass even if NEW had got
    // in. The check finds its case by the text, so renaming the case drops it silently.
    if (std::string(c.what) == "equal to entry 10 does not enter") {
      EXPECT_EQ(t[9].name, "J");
    }
  }
}

// The 14 lines are title, date, rule, ten entries and rule. An entry is 10 + 4 + 42 + 10 = 66
// wide: indent, place, name field and right-aligned score. The tenth has one blank less in front,
// which keeps its dot in line with the others.
TEST(TopTen, PlainBulletinLayout) {
  TopTenTable t = Table({{120, "Abcdefg"}, {7, "B"}});
  t[9] = {-3, "Tenth"};
  const zq::BulletinTexts b = zq::BuildBulletins("ZQ TRIVIA ", "ZQKWZ1.BLT", t, kNow);
  ASSERT_EQ(b.plain.size(), 14u);
  // "ZQ TRIVIA  Top Ten Scores" is 25 long: 27 blanks.
  EXPECT_EQ(b.plain[0], std::string(27, ' ') + "ZQ TRIVIA  Top Ten Scores");
  EXPECT_EQ(b.plain[1], std::string(22, ' ') + "Last updated on 03-21-2026 at 14:03");
  EXPECT_EQ(b.plain[2], std::string(79, '='));
  EXPECT_EQ(b.plain[3], std::string(10, ' ') + " 1. Abcdefg" + std::string(35, ' ') + "       120");
  for (size_t i = 3; i < 13; ++i) {
    EXPECT_EQ(b.plain[i].size(), 66u) << i;
    EXPECT_EQ(b.plain[i][12], '.') << i;  // column 13
  }
  EXPECT_EQ(b.plain[12], std::string(9, ' ') + " 10. Tenth" + std::string(37, ' ') + "        -3");
  EXPECT_EQ(b.plain[13], std::string(79, '='));
}

TEST(TopTen, AnsiBulletinAndDataFile) {
  TopTenTable t = Table({{120, "Abcdefg"}});
  t[9] = {5, "Tenth"};
  const zq::BulletinTexts b = zq::BuildBulletins("ZQ TRIVIA ", "ZQKWZ1.BLT", t, kNow);
  ASSERT_EQ(b.ansi.size(), 14u);
  EXPECT_EQ(b.ansi[0], "\x1b[1;37;40m\x1b[27CZQ TRIVIA  Top Ten Scores");
  EXPECT_EQ(b.ansi[1], "\x1b[1;32;40m\x1b[22CLast updated on 03-21-2026 at 14:03");
  EXPECT_EQ(b.ansi[2], "\x1b[1;33;40m" + std::string(79, '\xCD'));
  // Gaps are cursor moves instead of blanks. The score field starts after 60 columns: 11 + 11 for
  // the place and name, then 38. The shorter name "Tenth" needs 40 to get there.
  EXPECT_EQ(b.ansi[3], "\x1b[1;31;40m\x1b[11C 1. Abcdefg\x1b[1;31;40m\x1b[38C       120");
  EXPECT_EQ(b.ansi[4], "\x1b[1;36;40m\x1b[11C 2. NO NAME\x1b[1;36;40m\x1b[38C         0");
  EXPECT_EQ(b.ansi[12], "\x1b[1;36;40m\x1b[10C 10. Tenth\x1b[1;36;40m\x1b[40C         5");
  EXPECT_EQ(b.ansi[13], b.ansi[2]);

  ASSERT_EQ(b.data.size(), 11u);
  EXPECT_EQ(b.data[0], "ZQKWZ1.BLT");
  EXPECT_EQ(b.data[1], " 120 ,Abcdefg");
  EXPECT_EQ(b.data[2], " 0 ,NO NAME");
}

// A name that fills the field leaves a move of 3 before the score, since 45 - 42 = 3. The data
// file keeps the full name, so a later call can still match it.
TEST(TopTen, LongNamesAreCutInTheBulletinsOnly) {
  const std::string longName(60, 'x');
  TopTenTable t = Table({{9, longName}});
  t[9] = {1, longName};
  const zq::BulletinTexts b = zq::BuildBulletins("ZQ TRIVIA ", "ZQKWZ1.BLT", t, kNow);
  const std::string cut(zq::kBulletinNameWidth, 'x');
  EXPECT_EQ(b.plain[3], std::string(10, ' ') + " 1. " + cut + "         9");
  EXPECT_EQ(b.plain[12], std::string(9, ' ') + " 10. " + cut + "         1");
  EXPECT_NE(b.ansi[3].find("xxx\x1b[1;31;40m\x1b[3C"), std::string::npos);
  EXPECT_NE(b.ansi[12].find("xxx\x1b[1;36;40m\x1b[3C"), std::string::npos);
  EXPECT_EQ(b.data[1], " 9 ," + longName);
}

class TopTenFiles : public ::testing::Test {
 protected:
  hwtest::TempDir dir;
  // bulletinFileName is left unset here because WriteTopTen fills it in, which the first test
  // checks.
  hw::DoorSession session = [] {
    hw::DoorSession s;
    s.programName = "ZQKWZ1";
    s.programTitle = "ZQ TRIVIA ";
    s.userName = "JOHN DOE";
    return s;
  }();
};

TEST_F(TopTenFiles, FirstUseCreatesTheListAndAllThreeFiles) {
  zq::WriteTopTen(session, kNow, 10);
  EXPECT_EQ(session.bulletinFileName, "ZQKWZ1.BLT");
  const std::string data = dir.Read("ZQKWZ1.BUL");
  std::string expected = "ZQKWZ1.BLT\r\n 10 ,John Doe\r\n";
  for (int i = 0; i < 9; ++i) expected += " 0 ,NO NAME\r\n";
  EXPECT_EQ(data, expected);
  TopTenTable t = Table({{10, "John Doe"}});
  const zq::BulletinTexts b = zq::BuildBulletins("ZQ TRIVIA ", "ZQKWZ1.BLT", t, kNow);
  EXPECT_EQ(dir.Read("ZQKWZ1.BLT"), hwtest::JoinLines(b.plain));
  EXPECT_EQ(dir.Read("ZQKWZ1G.BLT"), hwtest::JoinLines(b.ansi));
}

// No score and a score of 0 differ: nullopt keeps the listed 50 and only renews the date, while 0
// replaces it.
TEST_F(TopTenFiles, WithoutAScoreAListedCallerKeepsTheListedScore) {
  std::string data = "ZQKWZ1.BLT\r\n 50 ,John Doe\r\n";
  for (int i = 0; i < 9; ++i) data += "0,NO NAME\r\n";
  dir.Write("ZQKWZ1.BUL", data);

  zq::WriteTopTen(session, hw::LocalTime{2026, 4, 2, 9, 15, 0, 0}, std::nullopt);
  // Line one, "ZQKWZ1.BLT" with its line end, is 12 bytes long, so the first entry starts at
  // offset 12.
  EXPECT_EQ(dir.Read("ZQKWZ1.BUL").substr(12, 15), " 50 ,John Doe\r\n");
  EXPECT_NE(dir.Read("ZQKWZ1.BLT").find("Last updated on 04-02-2026 at 09:15"), std::string::npos);

  zq::WriteTopTen(session, kNow, 0);  // a score of 0 from a round is taken as it is
  EXPECT_EQ(dir.Read("ZQKWZ1.BUL").substr(12, 14), " 0 ,John Doe\r\n");
}

TEST_F(TopTenFiles, DamagedAndShortDataFiles) {
  dir.Write("ZQKWZ1.BUL", "junk\r\n");  // under 10 bytes: starts afresh
  zq::WriteTopTen(session, kNow, 0);
  EXPECT_EQ(dir.Read("ZQKWZ1.BUL").substr(0, 25), "ZQKWZ1.BLT\r\n 0 ,NO NAME\r\n");

  dir.Write("ZQKWZ1.BUL", "ZQKWZ1.BLT\r\n0,A\r\n0,B\r\n");  // 10 bytes or more, too few lines
  try {
    zq::WriteTopTen(session, kNow, 5);
    FAIL() << "a short list must not be rewritten";
  } catch (const hw::RuntimeError& e) {
    EXPECT_EQ(e.number, hw::kErrInputPastEnd);
  }
  // The failed call must leave the file byte for byte as it was, so nothing may be written before
  // the whole list has been read.
  EXPECT_EQ(dir.Read("ZQKWZ1.BUL"), "ZQKWZ1.BLT\r\n0,A\r\n0,B\r\n");
}

TEST_F(TopTenFiles, LineOneNamesWhereTheBulletinsGo) {
  std::string data = "BLT\\TOPTENXY.BLT\r\n";
  for (int i = 0; i < 10; ++i) data += "0,NO NAME\r\n";
  dir.Write("ZQKWZ1.BUL", data);
  // Writing any file there creates the BLT folder that the bulletins go to.
  dir.Write("BLT/keep", "");
  zq::WriteTopTen(session, kNow, 20);
  EXPECT_NE(dir.Read("BLT/TOPTENXY.BLT").find("John Doe"), std::string::npos);
  EXPECT_NE(dir.Read("BLT/TOPTENXG.BLT").find("John Doe"), std::string::npos);
  EXPECT_EQ(dir.Read("ZQKWZ1.BUL").substr(0, 18), "BLT\\TOPTENXY.BLT\r\n");
}

// A name's control bytes reach no one's terminal through the list, and a name
// longer than any layout is cut where it is first stored, so that the next call
// still reads the list and finds the caller in it.
TEST_F(TopTenFiles, NamesThatCannotHurt) {
  session.userName = "EVIL\x1b]0;OWNED\x07\x7fGUY";
  zq::WriteTopTen(session, kNow, 30);
  EXPECT_NE(dir.Read("ZQKWZ1.BUL").find(" 30 ,Evil ]0;Owned  Guy\r\n"), std::string::npos);
  EXPECT_NE(dir.Read("ZQKWZ1.BLT").find(" 1. Evil ]0;Owned  Guy "), std::string::npos);
  EXPECT_NE(dir.Read("ZQKWZ1G.BLT").find(" 1. Evil ]0;Owned  Guy\x1b["), std::string::npos);
  for (const char* file : {"ZQKWZ1.BUL", "ZQKWZ1.BLT", "ZQKWZ1G.BLT"}) {
    EXPECT_EQ(dir.Read(file).find_first_of("\x07\x7f"), std::string::npos) << file;
  }
  // ESC is checked apart from the other control bytes because the ANSI bulletin contains its own.
  EXPECT_EQ(dir.Read("ZQKWZ1.BUL").find('\x1b'), std::string::npos);

  session.userName = std::string(65532, 'L');
  zq::WriteTopTen(session, kNow, 40);
  // The second call must find the caller under the shortened name. If it did not, a separate entry
  // with 40 would stand second, where the earlier caller's 30 is expected.
  zq::WriteTopTen(session, kNow, 50);  // read back, the caller found and updated
  std::string dataFile, bulletin;
  TopTenTable table;
  zq::LoadTopTen("ZQKWZ1", dataFile, bulletin, table);
  EXPECT_EQ(table[0].score, 50);
  EXPECT_EQ(table[0].name, "L" + std::string(hw::kNameForOthersBytes - 1, 'l'));
  EXPECT_EQ(table[1].score, 30);
  EXPECT_EQ(table[2].name, "NO NAME");
}

// Nodes updating the list at the same moment: no entry is lost.
TEST_F(TopTenFiles, ConcurrentWritersKeepEveryEntry) {
  // Five processes with two callers each give exactly ten entries, "Caller A" with 10 up to
  // "Caller J" with 100. More would push some off the list and fail the test even with correct
  // locking.
  constexpr int kProcesses = 5;
  constexpr int kCallersEach = 2;
  hwtest::RunInChildren(kProcesses, [&](int p) {
    for (int c = 0; c < kCallersEach; ++c) {
      hw::DoorSession s = session;
      s.userName = "CALLER " + std::string(1, static_cast<char>('A' + p * kCallersEach + c));
      zq::WriteTopTen(s, kNow, 10 * (p * kCallersEach + c + 1));
    }
  });
  const std::string data = dir.Read("ZQKWZ1.BUL");
  for (int i = 0; i < kProcesses * kCallersEach; ++i) {
    // Rebuilds each line from the index the child used: i = 3 gives a score of 40 and "Caller D".
    const std::string line = hw::NumberText(10 * (i + 1)) + ",Caller " +
                             std::string(1, static_cast<char>('A' + i)) + "\r\n";
    EXPECT_NE(data.find(line), std::string::npos) << line << data;
  }
}

}  // namespace
