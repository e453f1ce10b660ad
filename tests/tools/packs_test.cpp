// zqtool packs, check without a file, import --pack: the question packs of
// ZQOPTS.CFG in the game's folder.
#include <gtest/gtest.h>

#include "game/player_record.hpp"
#include "game/question_record.hpp"
#include "platform/numbers.hpp"
#include "run_tool.hpp"
#include "support/temp_dir.hpp"

namespace {

using tooltest::RunTool;

// Builds count records numbered from 1, each with four choices. A right answer of "E" matches none
// of them, which makes every record faulty.
std::string Questions(int count, const std::string& right = "B") {
  std::string file;
  for (int k = 1; k <= count; ++k) {
    file += zq::EncodeQuestion({std::to_string(k),
                                "Question " + std::to_string(k) + "?",
                                {"one", "two", "three", "four"},
                                right});
  }
  return file;
}

void InstallPacks(const hwtest::TempDir& d) {
  d.Write("ZQOPTS.CFG",
          "pack = ZQ.DAT\r\ntitle = General\r\n"
          "pack = HIST.DAT\r\ntitle = History\r\nlevel = 20\r\nsource = history.txt\r\n"
          "pack = SCI.DAT\r\n");
  d.Write("ZQ.DAT", Questions(3));
  d.Write("HIST.DAT", Questions(2));
  d.Write("PLAYERS.DAT",
          zq::EncodePlayer({"JOHN DOE", "3", {"1", "1", "1", "1"}, "20", "03-21-2026"}));
  d.Write("ZQPLACES.DAT", hw::PadField("JOHN DOE", 30) + " HIST.DAT     2\r\n" +
                              hw::PadField("MARY ROE", 30) + " HIST.DAT     1\r\n");
}

TEST(Packs, ListsEveryPackWithItsSizeAndThePlayersPlaces) {
  hwtest::TempDir d;
  InstallPacks(d);
  const auto run = RunTool({"packs"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string john = "  " + hw::PadField("JOHN DOE", 30) + "  question ";
  const std::string mary = "  " + hw::PadField("MARY ROE", 30) + "  question ";
  // SCI.DAT shows the defaults: the file name serves as title and the level is 0. A missing pack
  // is listed, not treated as an error.
  EXPECT_EQ(run.out, "ZQ.DAT: \"General\", level 0, 3 questions\n" + john + "3\n" +
                         "HIST.DAT: \"History\", level 20, 2 questions, source history.txt\n" +
                         john + "2\n" + mary + "1\n" +
                         "SCI.DAT: \"SCI.DAT\", level 0, missing\n"
                         "  no player has played it\n");

  // In a shuffled order a place is a position in the player's own order.
  d.Write("ZQOPTS.CFG", "order = shuffled\n");
  EXPECT_EQ(RunTool({"packs"}).out, "ZQ.DAT: \"ZQ.DAT\", level 0, 3 questions\n  " +
                                        hw::PadField("JOHN DOE", 30) + "  position 3\n");

  // Without ZQOPTS.CFG the one pack is ZQ.DAT.
  hwtest::TempDir bare;
  bare.Write("ZQ.DAT", Questions(1));
  EXPECT_EQ(RunTool({"packs"}).out,
            "ZQ.DAT: \"ZQ.DAT\", level 0, 1 question\n"
            "  no player has played it\n");
}

TEST(Packs, CheckWithoutAFileChecksEachPack) {
  hwtest::TempDir d;
  InstallPacks(d);
  // Two records with the answer "E" give two faults. The missing SCI.DAT sets the exit code to 2,
  // yet the packs that exist are still checked and reported.
  d.Write("HIST.DAT", Questions(2, "E"));
  const auto run = RunTool({"check"});
  EXPECT_EQ(run.exitCode, 2) << "SCI.DAT is missing";
  EXPECT_NE(run.out.find("ZQ.DAT: 3 records, no faults found"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("HIST.DAT: 2 records, 2 faults found"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("zqtool: SCI.DAT: no such file"), std::string::npos) << run.err;

  // With the missing pack supplied and the faulty one mended, the same command succeeds.
  d.Write("SCI.DAT", Questions(1));
  d.Write("HIST.DAT", Questions(2));
  EXPECT_EQ(RunTool({"check"}).exitCode, 0);
}

TEST(Packs, ImportIntoAPacksSourceAndFaultsOfTheOptionsFile) {
  hwtest::TempDir d;
  InstallPacks(d);
  d.Write("new.csv", "question,a,b,c,d,answer\nWho?,Me,You,Them,Us,B\n");
  // "hist" finds HIST.DAT without its extension and in lower case. The question goes into the
  // pack's text source, and the tool names the compile command that makes the .DAT from it. It is
  // question 1 because history.txt did not exist yet.
  const auto run = RunTool({"import", "new.csv", "--pack", "hist"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("into history.txt as question 1; make the question file with: "
                         "zqtool compile history.txt HIST.DAT"),
            std::string::npos)
      << run.out;
  EXPECT_NE(d.Read("history.txt").find("Q: Who?"), std::string::npos);

  // A pack without a source line has no text to import into, which is a different error from a
  // pack that is not listed at all.
  const auto noSource = RunTool({"import", "new.csv", "--pack", "SCI.DAT"});
  EXPECT_EQ(noSource.exitCode, 2);
  EXPECT_NE(noSource.err.find("ZQOPTS.CFG names no source for the pack SCI.DAT"), std::string::npos)
      << noSource.err;
  EXPECT_NE(RunTool({"import", "new.csv", "--pack", "ART"}).err.find("no pack ART in ZQOPTS.CFG"),
            std::string::npos);

  // Each command that reads the options must stop at a bad value and name its line, even an import
  // into ZQ, whose own pack line is sound.
  d.Write("ZQOPTS.CFG", "pack = ZQ.DAT\nlevel = twenty\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"packs"}, {"check"}, {"import", "new.csv", "--pack", "ZQ"}}) {
    const auto bad = RunTool(args);
    EXPECT_EQ(bad.exitCode, 2) << args[0];
    EXPECT_NE(bad.err.find("zqtool: ZQOPTS.CFG line 2: \"twenty\" is not a value of level"),
              std::string::npos)
        << bad.err;
  }
}

}  // namespace
