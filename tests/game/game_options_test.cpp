// ZQOPTS.CFG as sysops write it, and the faults it is refused for.
#include "game/game_options.hpp"

#include <gtest/gtest.h>

#include "game/game_main.hpp"
#include "platform/errors.hpp"
#include "support/door_harness.hpp"

namespace {

// Feeds option lines to the parser and checks both outcomes: the fields of the GameOptions it
// returns, or the number and detail of the hw::RuntimeError it throws. Parsed options then go to
// AllPacks and PacksFor, which put ZQ.DAT in place of an empty pack list. The last test runs the
// whole door on a faulty file and looks for the same detail in HATCHW.ERR.
TEST(OptionsFile, EveryKeyAsSysopsWriteIt) {
  // Title, level and source lines belong to the nearest pack line above them, so their order
  // matters here. The last line is the DOS end-of-file byte, which must not count as a faulty
  // line.
  const std::vector<std::string> lines = {
      "# ZQ Trivia options",    "",
      "Pack = zq.dat",          "  title\t=\tGeneral knowledge, mixed  ",
      "pack=HIST.DAT",          "LEVEL = 20",
      "source = history.txt",   "; shuffled for everyone",
      "order  =  Shuffled",     "answers = shuffled",
      "questions per day = 50", "Rounds  Per Day = 3",
      "answer seconds = 45",    "show right answer = on",
      "show streak = YES",      "\x1a"};
  const zq::GameOptions o = zq::ParseGameOptions(lines, "ZQOPTS.CFG");
  // Stops the test on a wrong count, since the checks below index both packs.
  ASSERT_EQ(o.packs.size(), 2u);
  EXPECT_EQ(o.packs[0].file, "ZQ.DAT");
  EXPECT_EQ(o.packs[0].title, "General knowledge, mixed");
  EXPECT_EQ(o.packs[0].minLevel, 0);
  EXPECT_EQ(o.packs[1].file, "HIST.DAT");
  // HIST.DAT has no title line, so its file name, in capitals, stands in.
  EXPECT_EQ(o.packs[1].title, "HIST.DAT");
  EXPECT_EQ(o.packs[1].minLevel, 20);
  EXPECT_EQ(o.packs[1].source, "history.txt");
  EXPECT_TRUE(o.shuffleQuestions);
  EXPECT_TRUE(o.shuffleAnswers);
  EXPECT_EQ(o.questionsPerDay, 50);
  EXPECT_EQ(o.roundsPerDay, 3);
  EXPECT_EQ(o.answerSeconds, 45);
  EXPECT_TRUE(o.showRightAnswer);
  EXPECT_TRUE(o.showStreak);

  // An empty list of lines is valid and leaves the defaults.
  const zq::GameOptions none = zq::ParseGameOptions({}, "ZQOPTS.CFG");
  EXPECT_TRUE(none.packs.empty());
  EXPECT_EQ(none.answerSeconds, 120);
  EXPECT_FALSE(none.shuffleQuestions || none.shuffleAnswers || none.showRightAnswer ||
               none.showStreak || none.questionsPerDay || none.roundsPerDay);
  EXPECT_EQ(zq::AllPacks(none).at(0).file, "ZQ.DAT");
}

TEST(OptionsFile, PacksOpenAtTheCallersLevel) {
  const zq::GameOptions o =
      zq::ParseGameOptions({"pack = ZQ.DAT", "pack = HIST.DAT", "level = 20"}, "ZQOPTS.CFG");
  // The level line binds to HIST.DAT alone: 19 opens one pack, 20 opens both. At -5 ZQ.DAT still
  // opens, although its minLevel of 0 is higher.
  const std::pair<int32_t, size_t> cases[] = {{-5, 1}, {0, 1}, {19, 1}, {20, 2}, {255, 2}};
  for (const auto& [level, open] : cases) {
    EXPECT_EQ(zq::PacksFor(o, level).size(), open) << level;
  }
  // Without packs, ZQ.DAT whatever the level.
  EXPECT_EQ(zq::PacksFor({}, -5).at(0).file, "ZQ.DAT");
}

TEST(OptionsFile, FaultsNameTheFileAndLine) {
  const struct {
    std::vector<std::string> lines;
    // 2 where the line itself does not fit (unknown key, no equals sign, title without a pack), 5
    // where its value is refused, a repeated or tenth pack included.
    int16_t number;
    // Matched as a substring, so a case may leave out the file name or the ending.
    const char* detail;
  } cases[] = {
      {{"colour = blue"}, 2, "ZQOPTS.CFG line 1: unknown key \"colour\""},
      {{"", "show streak"}, 2, "ZQOPTS.CFG line 2: \"show streak\" is not key = value"},
      {{"title = Early"}, 2, "ZQOPTS.CFG line 1: title before the first pack line"},
      {{"answer seconds = 0"}, 5, "line 1: \"0\" is not a value of answer seconds (1 to 3600)"},
      {{"answer seconds = 2 minutes"}, 5, "\"2 minutes\" is not a value of answer seconds"},
      {{"questions per day = 99999999999"}, 5, "is not a value of questions per day"},
      {{"rounds per day = -1"}, 5, "is not a value of rounds per day"},
      {{"show right answer = maybe"}, 5, "(yes or no)"},
      {{"order = random"}, 5, "(in order or shuffled)"},
      {{"pack = ..\\PLAYERS.DAT"}, 5, "a DOS file name (8.3) of the game's folder"},
      {{"pack = /etc/passwd"}, 5, "a DOS file name (8.3)"},
      {{"pack = LONGERNAME.DAT"}, 5, "a DOS file name (8.3)"},
      {{"pack = A.DAT", "pack = a.dat"}, 5, "line 2: pack A.DAT given twice"},
      {{"pack = A.DAT", "level = high"}, 5, "line 2: \"high\" is not a value of level"},
      {{"pack = 1", "pack = 2", "pack = 3", "pack = 4", "pack = 5", "pack = 6", "pack = 7",
        "pack = 8", "pack = 9", "pack = 10"},
       5,
       "line 10: more than 9 packs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    try {
      zq::ParseGameOptions(c.lines, "ZQOPTS.CFG");
      // Reached only when nothing was thrown; the loop still goes on to the remaining cases.
      ADD_FAILURE() << "accepted";
    } catch (const hw::RuntimeError& e) {
      EXPECT_EQ(e.number, c.number);
      EXPECT_NE(e.detail.find(c.detail), std::string::npos) << e.detail;
    }
  }
}

TEST(OptionsFile, AFaultyFileEndsTheDoorThroughItsErrorReport) {
  hwtest::DoorHarness h;
  const std::string tail = h.WriteDoorSysSetup("JOHN DOE");
  hwtest::WriteStandInGameFiles(h.Dir());
  h.Dir().Write("ZQOPTS.CFG", "show streak = yes\r\nstreak colour = red\r\n");
  EXPECT_NE(h.Run([&] { zq::GameMain(h.Door(), tail); }), -1);
  const std::string log = h.Dir().Read("HATCHW.ERR");
  EXPECT_NE(log.find("ZQOPTS.CFG line 2: unknown key \"streak colour\""), std::string::npos) << log;
}

}  // namespace
