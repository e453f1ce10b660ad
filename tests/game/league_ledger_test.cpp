// The league's ledger as whole calls write it: one line per saved round when a
// league is joined, nothing without one, and a call that ends normally whatever
// the league folder does.
#include "game/league_ledger.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "game/game_main.hpp"
#include "game/player_record.hpp"
#include "game/question_record.hpp"
#include "support/door_harness.hpp"
#include "support/text_lines.hpp"

namespace {

struct LedgerCall : ::testing::Test {
  hwtest::DoorHarness h;
  std::string tail;

  void SetUp() override {
    tail = h.WriteDoorSysSetup("JOHN DOE");
    hwtest::WriteStandInGameFiles(h.Dir());
    h.Dir().Write(
        "ZQ.DAT",
        zq::EncodeQuestion({"1", "Capital of France?", {"Rome", "Paris", "Oslo", "Bern"}, "B"}) +
            zq::EncodeQuestion({"2", "Two plus two?", {"3", "4", "5", "22"}, "B"}));
    // The score already at its limit: the ledger still counts what was won.
    h.Dir().Write("PLAYERS.DAT",
                  zq::EncodePlayer({"John Doe", "1", {"1", "1", "1", "1"}, "32767", "03-01-2026"}));
  }
  // Two rounds: right and wrong then Q; right then E.
  int PlayTwoRounds() {
    int64_t at = 10000;
    for (const char* in : {"Y\r", "\r", "1\r", "b\r", "a\r", "Q\r", "1\r", "B\r", "E\r", "N"}) {
      h.CallerTypesAt(at, in);
      at += 10000;
    }
    return h.Run([&] { zq::GameMain(h.Door(), tail); });
  }
  // Both rounds saved, each failed ledger line told in LEAGUE.ERR.
  void ExpectTheCallToGoOn() {
    EXPECT_NE(PlayTwoRounds(), -1);
    EXPECT_EQ(h.Dir().Read("PLAYERS.DAT").substr(0, 8), "John Doe");
    EXPECT_EQ(zq::DecodePlayer(h.Dir().Read("PLAYERS.DAT")).questionNumber, "2  ");
    const std::string errors = h.Dir().Read(zq::kLeagueErrorFile);
    EXPECT_EQ(hwtest::NthLine(errors, 1).find("league ledger not written"), 21u) << errors;
    EXPECT_NE(hwtest::NthLine(errors, 2), "");
  }
  bool Exists(const std::string& name) {
    return std::filesystem::exists(h.Dir().Path() + "/" + name);
  }
};

TEST_F(LedgerCall, EachSavedRoundIsOneLineWithTheRoundsOwnPoints) {
  h.Dir().Write("league/keep", "");
  h.Dir().Write(zq::kLeagueLinkFile, h.Dir().Path() + "/league\n");
  EXPECT_NE(PlayTwoRounds(), -1);

  const std::string ledger = h.Dir().Read("league/LEAGUE.LOG");
  const std::regex line(
      R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)\tJohn Doe\t(\d+)\t(\d+)\t1\t([0-9a-f]{16})\r\n)");
  std::vector<std::string> seen, ids;
  for (std::sregex_iterator it(ledger.begin(), ledger.end(), line), end; it != end; ++it) {
    seen.push_back((*it)[2].str() + "/" + (*it)[3].str());
    ids.push_back((*it)[4]);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"10/2", "10/1"})) << ledger;
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_FALSE(Exists(zq::kLeagueErrorFile));
}

TEST_F(LedgerCall, WithoutALeagueNothingIsWritten) {
  EXPECT_NE(PlayTwoRounds(), -1);
  for (const auto& entry : std::filesystem::directory_iterator(h.Dir().Path())) {
    EXPECT_EQ(entry.path().filename().string().find("LEAGUE"), std::string::npos) << entry.path();
  }
}

TEST_F(LedgerCall, AFolderThatCannotTakeTheLedgerNeverEndsTheCall) {
  // A file where the folder should be: every open below it fails.
  h.Dir().Write("notafolder", "");
  h.Dir().Write(zq::kLeagueLinkFile, h.Dir().Path() + "/notafolder\r\n");
  ExpectTheCallToGoOn();
}

TEST_F(LedgerCall, AFullSpoolNeverEndsTheCall) {
  // Every write to the ledger fails as on a full disk.
  std::filesystem::create_directory(h.Dir().File("league"));
  std::filesystem::create_symlink("/dev/full", h.Dir().File("league/LEAGUE.LOG"));
  h.Dir().Write(zq::kLeagueLinkFile, h.Dir().File("league") + "\n");
  ExpectTheCallToGoOn();
}

TEST(LedgerLine, ControlBytesInANameCannotAddFieldsOrLines) {
  const std::pair<const char*, const char*> cases[] = {
      {"JOHN DOE", "JOHN DOE"}, {"  padded  ", "padded"}, {"tab\there", "tab here"},
      {"cr\r\nlf", "cr  lf"},   {"caf\x82", "caf\x82"},
  };
  for (const auto& [name, written] : cases) {
    EXPECT_EQ(zq::LedgerLine({.playerName = name, .points = 30, .answered = 4, .node = 2}, 0,
                             "0011223344556677"),
              std::string("1970-01-01T00:00:00Z\t") + written + "\t30\t4\t2\t0011223344556677")
        << name;
  }
}

}  // namespace

namespace {

// The menu's league key: offered and taken only when a league is joined.
TEST(LeagueMenu, TheStandingsAreOfferedOnlyInALeague) {
  struct Case {
    bool joined;
    std::string menuRow;  // row 14 from column 13
    std::string afterL;    // the screen's first row after L
  };
  // Without a league L is not a menu key: the menu (its stand-in screen) stays.
  const Case cases[] = {{true, "L = LEAGUE STANDINGS", " 1. Ann"},
                        {false, std::string(20, ' '), "[0009.D"}};
  for (const Case& c : cases) {
    hwtest::DoorHarness call;
    const std::string cfg = call.WriteDoorSysSetup("JOHN DOE");
    hwtest::WriteStandInGameFiles(call.Dir());
    if (c.joined) {
      call.Dir().Write("league/ZQLEAGUEG.BLT", "\x1b[2J 1. Ann\r\n");
      call.Dir().Write(zq::kLeagueLinkFile, call.Dir().Path() + "/league\n");
    }
    std::string row14, shown;
    int64_t at = 10000;
    for (const char* in : {"Y\r", "\r", "L\r", "\r", "E\r", "N"}) {
      call.CallerTypesAt(at, in);
      at += 10000;
    }
    call.Clock().At(25000, [&] { row14 = call.Screen().Text(14, 13, 20); });
    call.Clock().At(35000, [&] { shown = call.Screen().Text(1, 1, 7); });
    EXPECT_NE(call.Run([&] { zq::GameMain(call.Door(), cfg); }), -1);
    EXPECT_EQ(row14, c.menuRow);
    EXPECT_EQ(shown, c.afterL);
  }
}

}  // namespace
