// The sample installation as shipped: its questions compile and check clean, its
// screens fit the door's 80 x 23 area and keep clear where the game writes, and
// its drop file and SYSOP.CFG are what the door reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/ansi_parser.hpp"
#include "dropfiles/door_session.hpp"
#include "dropfiles/drop_files.hpp"
#include "game/question_record.hpp"
#include "platform/files.hpp"
#include "run_tool.hpp"
#include "support/temp_dir.hpp"

namespace {

using tooltest::RunTool;
using tooltest::SamplePath;

// Where a screen file puts its characters, followed the way a terminal does.
struct Drawing {
  std::map<std::pair<int, int>, uint8_t> cells;  // (row, col) -> byte
  std::set<char> sequences;                      // CSI final bytes used
  int lineEnds = 0;
  bool bareLineFeed = false;
  int highestRow = 0, widestCol = 0;
};

Drawing Draw(const std::string& bytes) {
  Drawing d;
  int row = 1, col = 1;
  const auto at = [](const std::vector<int>& p, size_t i) {
    return i < p.size() && p[i] > 0 ? p[i] : 1;
  };
  hw::AnsiParser parser({
      .print =
          [&](uint8_t byte) {
            if (byte == '\r') {
              col = 1;
            } else if (byte == '\n') {
              ++row;
            } else {
              d.cells[{row, col}] = byte;
              d.highestRow = std::max(d.highestRow, row);
              d.widestCol = std::max(d.widestCol, col);
              ++col;
            }
          },
      .csi =
          [&](const std::vector<int>& p, char final) {
            d.sequences.insert(final);
            if (final == 'H' || final == 'f') {
              row = at(p, 0);
              col = at(p, 1);
            } else if (final == 'A') {
              row -= at(p, 0);
            } else if (final == 'B') {
              row += at(p, 0);
            } else if (final == 'C') {
              col += at(p, 0);
            } else if (final == 'D') {
              col -= at(p, 0);
            }
          },
  });
  parser.Feed(bytes);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    ++d.lineEnds;
    if (i == 0 || bytes[i - 1] != '\r') d.bareLineFeed = true;
  }
  return d;
}

std::string RowText(const Drawing& d, int row) {
  std::string text(80, ' ');
  for (const auto& [pos, byte] : d.cells) {
    if (pos.first == row && pos.second <= 80) text[pos.second - 1] = static_cast<char>(byte);
  }
  return text;
}

const std::vector<std::string> kScreens = {"0001.DAT", "0002.DAT", "0005.DAT",
                                           "0006.DAT", "0009.DAT", "HELP.DAT"};

TEST(SampleFiles, ScreensFitEightyColumnsAndTwentyThreeRows) {
  for (const std::string& name : kScreens) {
    const Drawing d = Draw(hw::ReadWholeFile(SamplePath(name)));
    EXPECT_FALSE(d.cells.empty()) << name;
    EXPECT_LE(d.widestCol, 80) << name;
    EXPECT_LE(d.highestRow, 23) << name;
    EXPECT_LE(d.lineEnds, 23) << name;
    EXPECT_FALSE(d.bareLineFeed) << name << " has a line end without CR";
    for (const auto& [pos, byte] : d.cells) {
      EXPECT_GE(pos.first, 1) << name;
      EXPECT_GE(pos.second, 1) << name;
      EXPECT_GE(byte, 32) << name << " draws a control byte at row " << pos.first;
    }
  }
}

// In a round the help is sent line by line and paged after 21 lines; a file
// that moves the cursor would be sent in one piece instead.
TEST(SampleFiles, HelpIsPlainColouredLines) {
  const std::string bytes = hw::ReadWholeFile(SamplePath("HELP.DAT"));
  const Drawing d = Draw(bytes);
  EXPECT_LE(d.lineEnds, 20);
  EXPECT_EQ(d.sequences, std::set<char>{'m'});
  for (const char* key : {"A, B, C, D", "R ", "V ", "H ", "Q ", "E ", "10 points"}) {
    EXPECT_NE(bytes.find(key), std::string::npos) << key;
  }
}

// The places the game writes over a screen must stay clear, or the frame and
// the game's text would overwrite each other.
TEST(SampleFiles, ScreensKeepClearWhereTheGameWrites) {
  struct Area {
    std::string file;
    int row, firstCol, lastCol;
    std::string what;
  };
  const std::vector<Area> areas = {
      {"0001.DAT", 23, 1, 80, "the pause prompt"},
      {"0002.DAT", 4, 1, 80, "the question"},
      {"0002.DAT", 8, 6, 34, "answer A"},
      {"0002.DAT", 9, 6, 34, "answer B"},
      {"0002.DAT", 10, 6, 34, "answer C"},
      {"0002.DAT", 11, 6, 34, "answer D"},
      {"0002.DAT", 19, 5, 27, "the score"},
      {"0002.DAT", 19, 42, 58, "the status"},
      {"0002.DAT", 20, 10, 12, "the question number"},
      {"0002.DAT", 21, 4, 80, "the answer prompt"},
      {"0009.DAT", 4, 12, 42, "the welcome line"},
      {"0009.DAT", 4, 59, 69, "the version"},
      {"0009.DAT", 7, 13, 36, "choice 1"},
      {"0009.DAT", 11, 13, 20, "choice H"},
      {"0009.DAT", 22, 43, 80, "the caller's choice"},
  };
  std::map<std::string, Drawing> drawn;
  for (const Area& a : areas) {
    if (!drawn.count(a.file)) drawn[a.file] = Draw(hw::ReadWholeFile(SamplePath(a.file)));
    const std::string row = RowText(drawn[a.file], a.row);
    const std::string area = row.substr(a.firstCol - 1, a.lastCol - a.firstCol + 1);
    EXPECT_EQ(area.find_first_not_of(' '), std::string::npos)
        << a.file << " covers " << a.what << ": \"" << row << "\"";
  }
  // The menu file carries the exit choice and the prompt the game reads after.
  const Drawing& menu = drawn["0009.DAT"];
  EXPECT_EQ(RowText(menu, 15).substr(12, 8), "E = Exit");
  const std::string prompt = RowText(menu, 22);
  EXPECT_NE(prompt.find("choice:"), std::string::npos) << prompt;
  EXPECT_LT(prompt.find_last_not_of(' '), 42u) << prompt;
}

// The screen files are built by make_screens.py: a file edited by hand, or a
// script change that was never rebuilt, would be lost at the next rebuild.
TEST(SampleFiles, ScreensAreWhatTheirBuilderMakes) {
  hwtest::TempDir d;
  const auto run =
      tooltest::RunProgram("python3", {SamplePath("make_screens.py"), "--out", d.Path()});
  if (run.exitCode == 127) GTEST_SKIP() << "no python3";
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const std::string& name : kScreens) {
    EXPECT_TRUE(d.Read(name) == hw::ReadWholeFile(SamplePath(name)))
        << name << " differs from what make_screens.py builds";
  }
}

TEST(SampleFiles, QuestionsCompileAndCheckClean) {
  hwtest::TempDir d;
  const auto compiled = RunTool({"compile", SamplePath("questions.txt"), "ZQ.DAT"});
  ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
  EXPECT_EQ(compiled.err, "") << "warnings about the sample's own questions";
  const auto check = RunTool({"check", "ZQ.DAT"});
  EXPECT_EQ(check.exitCode, 0) << check.out;

  // Enough questions, and right answers spread over the four letters so that
  // always pressing one key does not pay.
  const std::string bytes = d.Read("ZQ.DAT");
  const size_t count = bytes.size() / zq::question_layout::kRecordSize;
  EXPECT_GE(count, 600u);
  std::map<std::string, size_t> perLetter;
  for (size_t i = 0; i < count; ++i) {
    ++perLetter[zq::DecodeQuestion(
                    std::string_view(bytes).substr(i * zq::question_layout::kRecordSize))
                    .rightAnswer];
  }
  for (const char* letter : {"A", "B", "C", "D"}) {
    // Within a few questions of a quarter each.
    EXPECT_LE(std::abs(static_cast<long>(perLetter[letter] * 4) - static_cast<long>(count)),
              static_cast<long>(count / 10))
        << letter << ": " << perLetter[letter] << " of " << count;
  }
}

// Each "# --- Subject ---" line names the subject of the questions after it;
// the subjects are mixed, so that no subject (and no run of capitals) fills a
// stretch of the game, and the README's table counts each subject in all.
TEST(SampleFiles, QuestionsMixTheSubjectsAsTheReadmeCounts) {
  std::map<std::string, size_t> perSubject;
  std::string subject, previous;
  size_t run = 0, longestRun = 0, capitalsInARow = 0, mostCapitalsInARow = 0;
  for (const std::string& line : hw::ReadTextLines(SamplePath("questions.txt"))) {
    if (line.rfind("# --- ", 0) == 0 && line.size() > 10) {
      subject = line.substr(6, line.size() - 10);
    } else if (line.rfind("Q:", 0) == 0) {
      ASSERT_FALSE(subject.empty()) << "a question before the first subject: " << line;
      ++perSubject[subject];
      run = subject == previous ? run + 1 : 1;
      longestRun = std::max(longestRun, run);
      previous = subject;
      capitalsInARow = line.find("capital of") != std::string::npos ? capitalsInARow + 1 : 0;
      mostCapitalsInARow = std::max(mostCapitalsInARow, capitalsInARow);
    }
  }
  EXPECT_GE(perSubject.size(), 10u);
  EXPECT_LE(longestRun, 2u) << "questions of one subject in a row";
  EXPECT_LE(mostCapitalsInARow, 2u) << "\"What is the capital of\" in a row";
  const std::vector<std::string> readme = hw::ReadTextLines(SamplePath("README.txt"));
  for (const auto& [name, count] : perSubject) {
    EXPECT_GE(count, 10u) << name;
    const std::string row = "  " + name;
    const auto it = std::find_if(readme.begin(), readme.end(),
                                 [&](const std::string& l) { return l.rfind(row + " ", 0) == 0; });
    ASSERT_NE(it, readme.end()) << name << " is not in README.txt";
    EXPECT_EQ(std::stoul(it->substr(row.size())), count) << name;
  }
}

// The right letters of the compiled sample in the order the game asks them.
std::vector<int> SampleRightLetters(std::vector<zq::QuestionRecord>& records) {
  const auto compiled = RunTool({"compile", SamplePath("questions.txt"), "ZQ.DAT"});
  EXPECT_EQ(compiled.exitCode, 0) << compiled.err;
  const std::string bytes = hw::ReadWholeFile("ZQ.DAT");
  std::vector<int> rights;
  for (size_t at = 0; at + zq::question_layout::kRecordSize <= bytes.size();
       at += zq::question_layout::kRecordSize) {
    records.push_back(zq::DecodeQuestion(std::string_view(bytes).substr(at)));
    EXPECT_EQ(std::stoul(records.back().number), records.size()) << "numbered in file order";
    rights.push_back(records.back().rightAnswer[0] - 'A');
  }
  return rights;
}

// A caller who presses keys by a rule instead of reading: each rule guesses
// question i's letter (0 to 3) from the right letters of the questions before.
using GuessRule = std::function<int(size_t i, const std::vector<int>& before)>;

std::vector<std::pair<std::string, GuessRule>> GuessingRules() {
  std::vector<std::pair<std::string, GuessRule>> rules;
  const auto last = [](const std::vector<int>& before, size_t back) {
    return before.size() >= back ? before[before.size() - back] : 0;
  };
  for (int k = 0; k < 4; ++k) {
    const std::string letter(1, static_cast<char>('A' + k));
    rules.emplace_back("always " + letter, [k](size_t, const std::vector<int>&) { return k; });
    rules.emplace_back("A-B-C-D by number from " + letter, [k](size_t i, const std::vector<int>&) {
      return static_cast<int>(i + k) % 4;
    });
    rules.emplace_back("D-C-B-A by number from " + letter, [k](size_t i, const std::vector<int>&) {
      return static_cast<int>((k + 4 * 1000 - i) % 4);
    });
    rules.emplace_back(
        std::to_string(k) + " letters after the last right one",
        [k, last](size_t, const std::vector<int>& b) { return (last(b, 1) + k) % 4; });
  }
  for (size_t back = 2; back <= 4; ++back) {
    rules.emplace_back("the right one " + std::to_string(back) + " questions before",
                       [back, last](size_t, const std::vector<int>& b) { return last(b, back); });
  }
  rules.emplace_back("the letter right least recently", [](size_t, const std::vector<int>& b) {
    std::vector<long> seen(4, -1);
    for (size_t i = 0; i < b.size(); ++i) seen[b[i]] = static_cast<long>(i);
    return static_cast<int>(std::min_element(seen.begin(), seen.end()) - seen.begin());
  });
  rules.emplace_back("the letter right least often", [](size_t, const std::vector<int>& b) {
    std::vector<size_t> count(4, 0);
    for (int letter : b) ++count[letter];
    return static_cast<int>(std::min_element(count.begin(), count.end()) - count.begin());
  });
  return rules;
}

TEST(SampleFiles, NoSimpleGuessingRuleBeatsThirtyPercent) {
  hwtest::TempDir d;
  std::vector<zq::QuestionRecord> records;
  const std::vector<int> rights = SampleRightLetters(records);
  ASSERT_GE(rights.size(), 600u);
  for (const auto& [name, rule] : GuessingRules()) {
    size_t hits = 0;
    std::vector<int> before;
    for (size_t i = 0; i < rights.size(); ++i) {
      hits += rule(i, before) == rights[i];
      before.push_back(rights[i]);
    }
    EXPECT_LE(hits * 100, rights.size() * 30) << name << ": " << hits << " of " << rights.size();
  }
  EXPECT_EQ(RunTool({"check", "ZQ.DAT"}).out.find("warning"), std::string::npos);

  // The same questions with the right answers moved to A, B, C, D in turn, as
  // the sample once had them: check warns.
  std::string inTurn;
  for (size_t i = 0; i < records.size(); ++i) {
    zq::QuestionRecord q = records[i];
    const size_t right = static_cast<size_t>(rights[i]), wanted = i % 4;
    std::swap(q.answers[right], q.answers[wanted]);
    q.rightAnswer = std::string(1, static_cast<char>('A' + wanted));
    inTurn += zq::EncodeQuestion(q);
  }
  d.Write("ZQ.DAT", inTurn);
  const auto check = RunTool({"check", "ZQ.DAT"});
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_NE(check.out.find("warning: the right answers follow a short cycle: guessing the letter "
                           "after the last right one is right"),
            std::string::npos)
      << check.out;
}

// The order and the placement come from scripts/arrange_questions.py: a hand
// edit that broke them would be undone at the next run, and is caught here.
TEST(SampleFiles, QuestionsAreWhatTheirArrangerMakes) {
  hwtest::TempDir d;
  const auto run = tooltest::RunProgram(
      "python3", {std::string(ZQ_SOURCE_DIR) + "/scripts/arrange_questions.py",
                  SamplePath("questions.txt"), "--out", d.File("arranged.txt")});
  if (run.exitCode == 127) GTEST_SKIP() << "no python3";
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(d.Read("arranged.txt") == hw::ReadWholeFile(SamplePath("questions.txt")))
      << "questions.txt is not as scripts/arrange_questions.py arranges it";
}

TEST(SampleFiles, DropFileAndSysopConfigurationAreWhatTheDoorReads) {
  hw::DoorSession s;
  s.dropFilePath = SamplePath("DOOR.SYS");
  hw::ReadDoorSys(s, {});
  EXPECT_EQ(s.comPort, 1);
  EXPECT_FALSE(s.localMode);
  EXPECT_EQ(s.minutesLeft, 60);
  EXPECT_TRUE(s.ansiEnabled);
  EXPECT_FALSE(s.isSysop);
  EXPECT_FALSE(s.userName.empty());
  EXPECT_EQ(hw::ReadTextLines(SamplePath("DOOR.SYS")).size(), 52u);

  const std::vector<std::string> config = hw::ReadTextLines(SamplePath("zqtrivia.cfg"));
  ASSERT_EQ(config.size(), 4u);
  EXPECT_EQ(config[0], "DOOR.SYS");

  const std::string sysop = hw::ReadWholeFile(SamplePath("SYSOP.CFG"));
  const std::vector<std::string> lines = hw::ReadTextLines(SamplePath("SYSOP.CFG"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(Draw(sysop).lineEnds, 6);
  EXPECT_FALSE(Draw(sysop).bareLineFeed);
  // The bulletin copies land in a folder the installation brings along.
  for (int i = 0; i < 2; ++i) {
    const std::filesystem::path target = SamplePath(lines[i]);
    EXPECT_TRUE(std::filesystem::is_directory(target.parent_path())) << lines[i];
  }
}

}  // namespace
