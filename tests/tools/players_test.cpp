// zqtool players: one line per player of PLAYERS.DAT.
#include <gtest/gtest.h>

#include "game/player_record.hpp"
#include "run_tool.hpp"
#include "support/temp_dir.hpp"

namespace {

using tooltest::RunTool;

TEST(Players, ListsNameQuestionScoreAndDate) {
  hwtest::TempDir d;
  // In code page 437 the bytes 0x90 and 0xA5 are É and Ñ, which the tool prints as UTF-8. The name
  // column is padded by characters, not bytes, so both lines align. The ten trailing bytes are too
  // few for a record: they are reported, but the exit code stays 0.
  d.Write("PLAYERS.DAT",
          zq::EncodePlayer({"JOHN DOE", "12", {"1", "1", "1", "1"}, "120", "12-21-2026"}) +
              zq::EncodePlayer({"Jos\x90 Ni\xA5o", "1", {"1", "1", "1", "1"}, "0", "12-22-2026"}) +
              std::string(10, 'x'));
  const auto run = RunTool({"players", "PLAYERS.DAT"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "JOHN DOE                        question  12  score       120  last 12-21-2026\n"
            "Jos\u00c9 Ni\u00d1o                       question   1  score         0  last "
            "12-22-2026\n"
            "PLAYERS.DAT: a partial record of 10 bytes at the end is ignored by the game\n");
}

// An empty file and a file not yet created both count as having no players, with exit code 0. Only
// a missing folder is an error, with exit code 2.
TEST(Players, EmptyAndMissingFiles) {
  hwtest::TempDir d;
  d.Write("PLAYERS.DAT", "");
  const auto empty = RunTool({"players", "PLAYERS.DAT"});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.out, "PLAYERS.DAT: no players\n");

  // A new installation: no one has played yet.
  const auto fresh = RunTool({"players", "PLAYERS2.DAT"});
  EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
  EXPECT_EQ(fresh.out,
            "PLAYERS2.DAT: no players yet (the game creates the file at the first round)\n");

  const auto missing = RunTool({"players", "GONE/PLAYERS.DAT"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("no such folder"), std::string::npos) << missing.err;
}

}  // namespace
