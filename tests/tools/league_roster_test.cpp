// zqtool league hub roster: the coordinator's changes to the membership, and
// what a toss then makes of them (a suspended board or a dropped player leaves
// the table; their snapshots are kept).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "league/league_format.hpp"
#include "league/league_store.hpp"
#include "league/season.hpp"
#include "run_tool.hpp"
#include "support/temp_dir.hpp"

namespace {

using tooltest::RunTool;

// The steps share one hub folder and build on each other, so their order matters: each expected
// table includes the effect of the changes before it.
TEST(LeagueRoster, ChangesTakeEffectAtTheNextToss) {
  hwtest::TempDir d;
  std::filesystem::create_directories(d.File("in"));
  ASSERT_EQ(RunTool({"league", "hub", "init", "--dir", d.File("hub"), "--league", "l", "--address",
                     "99:1/100", "--outbound", d.File("out"), "--inbound", d.File("in")})
                .exitCode,
            0);
  // Two boards' snapshots in the inbound, as binkd leaves them.
  for (int node : {101, 102}) {
    // The key goes on the roster, and the secret key read from the same folder seals the snapshot
    // further down, so the hub can match the two.
    const std::string key = league::EnsureKeyPair(d.File("b" + std::to_string(node)));
    const std::string address = "99:1/" + std::to_string(node);
    ASSERT_EQ(
        RunTool({"league", "hub", "roster", "--dir", d.File("hub"), "add", address, key}).exitCode,
        0);
    // Both boards have an Ann with the same figures, so the table must keep players of one name
    // apart by board. Each Bob carries his node number.
    league::Snapshot s{"l",
                       league::SeasonOfNow(),
                       address,
                       1,
                       league::NowSeconds(),
                       0,
                       {{"Ann", 20, 2, 1}, {"Bob " + std::to_string(node), 10, 1, 1}}};
    d.Write("in/zqs-" + std::to_string(node) + ".zqs",
            league::Seal(league::kSnapshotKind, address, league::ToJson(s),
                         league::ReadSecretKey(d.File("b" + std::to_string(node)))));
  }
  // Flattens the standings to one string, such as "99:1/101 Ann;", in table order. The payload is
  // JSON held inside a JSON string, hence the second parse.
  auto table = [&] {
    std::string rows;
    const auto file =
        nlohmann::json::parse(d.Read("hub/standings/" + league::SeasonOfNow() + ".zqt"));
    const auto payload = nlohmann::json::parse(file["payload"].get<std::string>());
    for (const auto& p : payload["players"]) {
      rows += p["board"].get<std::string>() + " " + p["name"].get<std::string>() + ";";
    }
    return rows;
  };
  // An empty change only tosses. The status is that of the roster command, and empty rows mark a
  // refused change, after which no toss is run.
  const struct {
    std::vector<std::string> change;
    int status;
    std::string rows;
  } steps[] = {
      {{}, 0, "99:1/101 Ann;99:1/102 Ann;99:1/101 Bob 101;99:1/102 Bob 102;"},
      {{"add", "99:1/101", std::string(64, 'b')}, 2, ""},  // on the roster already
      {{"suspend", "99:1/102"}, 0, "99:1/101 Ann;99:1/101 Bob 101;"},
      {{"drop-player", "99:1/101", "bob 101"}, 0, "99:1/101 Ann;"},
      {{"resume", "99:1/102"}, 0, "99:1/101 Ann;99:1/102 Ann;99:1/102 Bob 102;"},
      {{"drop", "99:1/103"}, 2, ""},  // not on it
  };
  for (const auto& step : steps) {
    if (!step.change.empty()) {
      std::vector<std::string> args = {"league", "hub", "roster", "--dir", d.File("hub")};
      args.insert(args.end(), step.change.begin(), step.change.end());
      EXPECT_EQ(RunTool(args).exitCode, step.status) << step.change[0];
    }
    if (step.rows.empty()) continue;
    // No new snapshot is written between steps. When 99:1/102 is resumed, its Ann and Bob 102
    // return from what the hub kept, while Bob 101 stays dropped.
    const auto toss = RunTool({"league", "hub", "toss", "--dir", d.File("hub")});
    ASSERT_EQ(toss.exitCode, 0) << toss.err;
    EXPECT_EQ(table(), step.rows) << (step.change.empty() ? "first" : step.change[0]);
  }
  // Without a change the command prints the roster. The player was dropped as "bob 101" though the
  // snapshot says "Bob 101", so case does not matter, and the list shows the name in capitals.
  const auto list = RunTool({"league", "hub", "roster", "--dir", d.File("hub")});
  EXPECT_NE(list.out.find("99:1/101 active hold"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("  dropped player BOB 101"), std::string::npos) << list.out;
}

}  // namespace
