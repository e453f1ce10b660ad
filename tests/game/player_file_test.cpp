#include "game/player_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/player_record.hpp"
#include "game/round.hpp"
#include "platform/numbers.hpp"
#include "support/child_processes.hpp"
#include "support/temp_dir.hpp"

namespace {

const hw::LocalTime kToday{2026, 3, 21, 14, 3, 0, 0};

std::string Record(const std::string& name, const std::string& question, const std::string& score) {
  return zq::EncodePlayer({name, question, {"1", "2", "3", "4"}, score, "01-02-2026"});
}

struct PlayerFileTest : ::testing::Test {
  hwtest::TempDir dir;
  zq::TriviaState trivia = [] {
    zq::TriviaState t;
    t.playerFilePath = "PLAYERS.DAT";
    return t;
  }();
};

TEST_F(PlayerFileTest, NewPlayerQuittingAtOnce) {
  dir.Write("PLAYERS.DAT", Record("ANN", "4", "30"));
  zq::LoadPlayer(trivia, "John Doe");
  EXPECT_EQ(trivia.playerRecordNumber, 2);
  EXPECT_EQ(trivia.scoreText, "0");
  EXPECT_EQ(trivia.questionNumberText, "1");
  zq::SavePlayer(trivia, "John Doe", kToday);
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), Record("ANN", "4", "30") + "John Doe" + std::string(22, ' ') +
                                         "1  1  1  1  1  0        03-21-2026");
}

TEST_F(PlayerFileTest, NamesMatchIgnoringCaseAndBlanksAndKeepTheStoredName) {
  dir.Write("PLAYERS.DAT", Record("ann", "1", "5") + Record("  JOHN doe", "7", "120"));
  zq::LoadPlayer(trivia, "John Doe ");
  EXPECT_EQ(trivia.playerRecordNumber, 2);
  EXPECT_EQ(trivia.playerName, "  JOHN doe" + std::string(20, ' '));
  EXPECT_EQ(trivia.questionNumberText, "7  ");
  EXPECT_EQ(trivia.scoreText, "120      ");
  EXPECT_EQ(trivia.reservedFields[3], "4  ");

  trivia.questionNumberText = " 8";
  trivia.scoreText = "130";
  zq::SavePlayer(trivia, "John Doe ", kToday);
  EXPECT_EQ(dir.Read("PLAYERS.DAT").substr(64),
            zq::EncodePlayer({"  JOHN doe", "8", {"1", "2", "3", "4"}, "130", "03-21-2026"}));
}

TEST_F(PlayerFileTest, NameOver30CharactersFindsItsCutRecordAgain) {
  const std::string longName(34, 'L');
  zq::LoadPlayer(trivia, longName);
  trivia.scoreText = "40";
  zq::SavePlayer(trivia, longName, kToday);
  zq::LoadPlayer(trivia, longName);
  EXPECT_EQ(trivia.playerRecordNumber, 1);
  EXPECT_EQ(hw::Trim(trivia.scoreText), "40");
  zq::SavePlayer(trivia, longName, kToday);
  const std::string file = dir.Read("PLAYERS.DAT");
  ASSERT_EQ(file.size(), 64u);
  EXPECT_EQ(file.substr(0, 30), std::string(30, 'L'));
}

TEST_F(PlayerFileTest, PartialLastRecordIsIgnoredAndOverwritten) {
  dir.Write("PLAYERS.DAT", Record("ANN", "2", "10") + Record("BOB", "3", "20").substr(0, 40));
  zq::LoadPlayer(trivia, "BOB");
  EXPECT_EQ(trivia.playerRecordNumber, 2);
  EXPECT_EQ(trivia.scoreText, "0");
  zq::SavePlayer(trivia, "BOB", kToday);
  const std::string file = dir.Read("PLAYERS.DAT");
  ASSERT_EQ(file.size(), 128u);
  EXPECT_EQ(zq::DecodePlayer(file.substr(64)).score, "0        ");
}

TEST_F(PlayerFileTest, PlayersLoadedTogetherDoNotOverwriteEachOther) {
  zq::TriviaState ann = trivia, bob = trivia;
  zq::LoadPlayer(ann, "ANN");
  zq::LoadPlayer(bob, "BOB");
  ASSERT_EQ(ann.playerRecordNumber, bob.playerRecordNumber);  // both new: count + 1
  ann.scoreText = "10";
  bob.scoreText = "20";
  zq::SavePlayer(ann, "ANN", kToday);
  zq::SavePlayer(bob, "BOB", kToday);
  zq::LoadPlayer(trivia, "ANN");
  EXPECT_EQ(hw::Trim(trivia.scoreText), "10");
  zq::LoadPlayer(trivia, "BOB");
  EXPECT_EQ(hw::Trim(trivia.scoreText), "20");
}

// Processes saving new players at the same moment: every record arrives once.
TEST_F(PlayerFileTest, ConcurrentProcessesLoseNoSave) {
  constexpr int kProcesses = 6;
  constexpr int kRounds = 20;
  hwtest::RunInChildren(kProcesses, [&](int p) {
    for (int r = 0; r < kRounds; ++r) {
      zq::TriviaState t = trivia;
      const std::string name = "P" + std::to_string(p) + "R" + std::to_string(r);
      zq::LoadPlayer(t, name);
      t.scoreText = std::to_string(p * 100 + r);
      zq::SavePlayer(t, name, kToday);
    }
  });
  ASSERT_EQ(dir.Read("PLAYERS.DAT").size(), size_t{64} * kProcesses * kRounds);
  for (int p = 0; p < kProcesses; ++p) {
    for (int r = 0; r < kRounds; ++r) {
      const std::string name = "P" + std::to_string(p) + "R" + std::to_string(r);
      zq::LoadPlayer(trivia, name);
      EXPECT_EQ(hw::Trim(trivia.scoreText), std::to_string(p * 100 + r)) << name;
    }
  }
}

// Past 32,767 records the record number still fits: the caller in record 40,000
// is found there and saved there, the records before it untouched.
TEST_F(PlayerFileTest, RecordNumbersPast16Bits) {
  constexpr uint32_t kRecords = 40000;
  std::string file;
  file.reserve(size_t{kRecords} * 64);
  for (uint32_t n = 1; n < kRecords; ++n) file += Record("P" + std::to_string(n), "1", "5");
  file += Record("LAST ONE", "9", "70");
  dir.Write("PLAYERS.DAT", file);
  zq::LoadPlayer(trivia, "last one");
  EXPECT_EQ(trivia.playerRecordNumber, kRecords);
  EXPECT_EQ(hw::Trim(trivia.scoreText), "70");
  trivia.scoreText = "80";
  zq::SavePlayer(trivia, "last one", kToday);
  const std::string after = dir.Read("PLAYERS.DAT");
  ASSERT_EQ(after.size(), file.size());
  EXPECT_EQ(after.compare(0, file.size() - 64, file, 0, file.size() - 64), 0);
  EXPECT_EQ(zq::DecodePlayer(after.substr(file.size() - 64)).score, "80       ");

  zq::TriviaState fresh = trivia;
  zq::LoadPlayer(fresh, "NEW CALLER");
  EXPECT_EQ(fresh.playerRecordNumber, kRecords + 1);
}

// A stored score beyond the 16-bit range counts as the limit: shown as 32767,
// a right answer keeps it there, and the save, which changed nothing, keeps
// the score as stored.
TEST_F(PlayerFileTest, StoredScoreBeyondTheLimitCountsAsTheLimit) {
  const std::pair<const char*, int16_t> values[] = {{"40000    ", 32767},
                                                    {"999999999", 32767},
                                                    {"-40000   ", -32768},
                                                    {"120      ", 120},
                                                    {"", 0}};
  for (const auto& [text, value] : values) EXPECT_EQ(zq::ScoreValue(text), value) << text;

  dir.Write("PLAYERS.DAT", Record("ANN", "3", "40000"));
  zq::LoadPlayer(trivia, "ANN");
  EXPECT_EQ(trivia.scoreText, "32767");
  trivia.scoreText = zq::ScoreAfterRightAnswer(trivia.scoreText);
  zq::SavePlayer(trivia, "ANN", kToday);
  EXPECT_EQ(zq::DecodePlayer(dir.Read("PLAYERS.DAT")).score, "40000    ");
}

// The record found at load is read again at save; when another node has since
// moved the caller (the file reset and refilled), the caller is searched for
// again and only that record is written, the gain added to what it holds.
TEST_F(PlayerFileTest, SaveFindsACallerWhoMovedSinceTheLoad) {
  dir.Write("PLAYERS.DAT", Record("ANN", "1", "10") + Record("BOB", "4", "50"));
  zq::LoadPlayer(trivia, "BOB");
  ASSERT_EQ(trivia.playerRecordNumber, 2u);
  trivia.scoreText = "70";  // 20 points won
  dir.Write("PLAYERS.DAT", Record("BOB", "2", "5") + Record("CY", "1", "0"));
  zq::SavePlayer(trivia, "BOB", kToday);
  EXPECT_EQ(dir.Read("PLAYERS.DAT"),
            zq::EncodePlayer({"BOB", "4", {"1", "2", "3", "4"}, "25", "03-21-2026"}) +
                Record("CY", "1", "0"));
  EXPECT_EQ(trivia.playerRecordNumber, 1u);
  EXPECT_EQ(trivia.scoreText, "25");
}

// A player new at load is looked for again at save only in the records added
// since, unless the file was replaced or cut: then from the start.
TEST_F(PlayerFileTest, NewPlayersSaveFindsTheRecordOtherNodesGaveThem) {
  struct Case {
    const char* name;
    bool replaced;         // the old file kept under another name, a new one written
    std::string after;     // PLAYERS.DAT between the load and the save
    std::string expected;  // after the save of 10 points
  } cases[] = {
      {"appended behind another player", false,
       Record("X", "1", "0") + Record("Y", "1", "0") + Record("BOB", "1", "0") +
           Record("ANN", "1", "30"),
       Record("X", "1", "0") + Record("Y", "1", "0") + Record("BOB", "1", "0") +
           zq::EncodePlayer({"ANN", "1", {"1", "2", "3", "4"}, "40", "03-21-2026"})},
      {"replaced and refilled", true,
       Record("ANN", "1", "30") + Record("C", "1", "0") + Record("D", "1", "0"),
       zq::EncodePlayer({"ANN", "1", {"1", "2", "3", "4"}, "40", "03-21-2026"}) +
           Record("C", "1", "0") + Record("D", "1", "0")},
      {"cut and refilled", false, Record("ANN", "1", "30"),
       zq::EncodePlayer({"ANN", "1", {"1", "2", "3", "4"}, "40", "03-21-2026"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("PLAYERS.DAT", Record("X", "1", "0") + Record("Y", "1", "0"));
    zq::TriviaState t = trivia;
    zq::LoadPlayer(t, "ANN");
    ASSERT_EQ(t.playerRecordNumber, 3u);
    if (c.replaced) std::filesystem::rename(dir.File("PLAYERS.DAT"), dir.File("OLD.DAT"));
    dir.Write("PLAYERS.DAT", c.after);
    t.scoreText = "10";
    zq::SavePlayer(t, "ANN", kToday);
    EXPECT_EQ(dir.Read("PLAYERS.DAT"), c.expected);
    EXPECT_EQ(t.scoreText, "40");
  }
}

// The top ten's score is what the record holds now plus what is not saved yet.
TEST_F(PlayerFileTest, ScoreForTheTopTenIsTheRecordsNowPlusTheUnsavedPoints) {
  dir.Write("PLAYERS.DAT", Record("ANN", "1", "10"));
  EXPECT_FALSE(zq::ScoreForTopTen(trivia, "ANN").has_value());  // no round played
  zq::LoadPlayer(trivia, "ANN");
  trivia.scoreText = "30";                             // 20 won, not saved
  dir.Write("PLAYERS.DAT", Record("ANN", "1", "50"));  // another node saved 40 more
  EXPECT_EQ(zq::ScoreForTopTen(trivia, "ANN"), 70);
  dir.Write("PLAYERS.DAT", "");  // the file was reset: the session's own score
  EXPECT_EQ(zq::ScoreForTopTen(trivia, "ANN"), 30);
}

// Eight nodes playing under one name at once: every node's points reach the
// record, whatever order the loads and saves come in.
TEST_F(PlayerFileTest, NodesSharingANameKeepEveryNodesPoints) {
  constexpr int kNodes = 8;
  constexpr int kRounds = 15;
  constexpr int kPointsPerRound = 10;
  dir.Write("PLAYERS.DAT", Record("ANN", "1", "0") + Record("GUEST", "1", "100"));
  hwtest::RunInChildren(kNodes, [&](int) {
    for (int r = 0; r < kRounds; ++r) {
      zq::TriviaState t = trivia;
      zq::LoadPlayer(t, "guest");
      t.scoreText = zq::ScoreAfterRightAnswer(t.scoreText);
      zq::SavePlayer(t, "guest", kToday);
    }
  });
  const std::string file = dir.Read("PLAYERS.DAT");
  ASSERT_EQ(file.size(), 128u);
  EXPECT_EQ(hw::Trim(zq::DecodePlayer(file.substr(64)).score),
            std::to_string(100 + kNodes * kRounds * kPointsPerRound));
}

}  // namespace
