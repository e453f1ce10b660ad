#include "game/player_file.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/player_record.hpp"
#include "platform/numbers.hpp"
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
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        for (int r = 0; r < kRounds; ++r) {
          zq::TriviaState t = trivia;
          const std::string name = "P" + std::to_string(p) + "R" + std::to_string(r);
          zq::LoadPlayer(t, name);
          t.scoreText = std::to_string(p * 100 + r);
          zq::SavePlayer(t, name, kToday);
        }
      } catch (...) {
        status = 1;
      }
      _exit(status);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_EQ(dir.Read("PLAYERS.DAT").size(), size_t{64} * kProcesses * kRounds);
  for (int p = 0; p < kProcesses; ++p) {
    for (int r = 0; r < kRounds; ++r) {
      const std::string name = "P" + std::to_string(p) + "R" + std::to_string(r);
      zq::LoadPlayer(trivia, name);
      EXPECT_EQ(hw::Trim(trivia.scoreText), std::to_string(p * 100 + r)) << name;
    }
  }
}

}  // namespace
