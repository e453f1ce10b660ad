// The league's files as a hostile mailer could deliver them, and the hub's
// merge: the same table whatever order snapshots come in, implausible rows
// flagged and kept.
#include <gtest/gtest.h>

#include <algorithm>

#include "league/hub_merge.hpp"
#include "league/league_error.hpp"
#include "league/league_format.hpp"
#include "league/ledger_reader.hpp"
#include "league/signature.hpp"

namespace {

using league::Snapshot;

// Numbers in a player's row are points, answered questions and rounds. Both rows are plausible:
// the points are multiples of ten and at most ten times the answers, so the merge test expects no
// flags on them.
Snapshot Sample() {
  return {"zq-league",
          "2026-12",
          "99:1/101@zqnet",
          7,
          1797000000,
          0,
          {{"Ann", 30, 4, 2}, {"Bob", 10, 1, 1}}};
}

TEST(LeagueFiles, ASealedSnapshotOpensOnlyWhole) {
  const league::KeyPair key = league::NewKeyPair(), other = league::NewKeyPair();
  const std::string file = league::Seal(league::kSnapshotKind, "99:1/101@zqnet",
                                        league::ToJson(Sample()), key.secretHex);
  const Snapshot back =
      league::SnapshotFromJson(league::VerifiedPayload(league::OpenEnvelope(file), key.publicHex));
  EXPECT_EQ(league::ToJson(back), league::ToJson(Sample()));

  // Every single flipped byte of the file is refused, wherever it lies.
  size_t accepted = 0;
  // Takes one byte in seven and flips its lowest bit in a fresh copy, so a failure points at a
  // single position.
  for (size_t i = 0; i < file.size(); i += 7) {
    std::string bad = file;
    bad[i] ^= 0x01;
    try {
      league::VerifiedPayload(league::OpenEnvelope(bad), key.publicHex);
      // A flip JSON does not see (an escape's letter case) must leave the payload as signed.
      ++accepted;
      EXPECT_EQ(league::OpenEnvelope(bad).payload, league::OpenEnvelope(file).payload) << i;
    } catch (const league::LeagueError&) {
    }
  }
  // Flips that leave the payload unchanged may pass, but no more than two among the positions
  // tried.
  EXPECT_LT(accepted, 3u);
  // An intact file still fails under a key that did not sign it, so the signature is tied to the
  // board's key and not merely to the contents.
  EXPECT_THROW(league::VerifiedPayload(league::OpenEnvelope(file), other.publicHex),
               league::LeagueError);
  EXPECT_THROW(league::OpenEnvelope(std::string(league::kMaxFileBytes + 1, ' ')),
               league::LeagueError);
}

TEST(LeagueFiles, PayloadsOfAnotherVersionOrWithBadFieldsAreRefused) {
  const auto good = league::ToJson(Sample());
  // Each pair is a JSON pointer and the value put there. The values cover a wrong version and
  // kind, a month 13, an empty league, a negative count, and text or a fraction where an integer
  // belongs.
  const std::vector<std::pair<const char*, nlohmann::json>> edits = {
      {"/version", 2}, {"/kind", "standings"},      {"/season", "2026-13"}, {"/league", ""},
      {"/seq", -1},    {"/players/0/points", "30"}, {"/players/0", "Ann"},  {"/made", 1.5},
  };
  for (const auto& [where, value] : edits) {
    // Starts again from the good payload each time, so the one edit is the sole reason for the
    // refusal.
    nlohmann::json bad = good;
    bad[nlohmann::json::json_pointer(where)] = value;
    EXPECT_THROW(league::SnapshotFromJson(bad), league::LeagueError) << where;
  }
}

TEST(LedgerTotals, RoundsAddUpPerSeasonOnceEachWhateverTheCase) {
  const std::string ledger =
      "2026-12-01T10:00:00Z\tAnn\t30\t4\t1\taaaa\r\n"
      "2026-12-02T10:00:00Z\tANN\t10\t2\t2\tbbbb\r\n"
      "2026-12-02T10:00:00Z\tANN\t10\t2\t2\tbbbb\r\n"  // the same round twice
      "2026-11-30T23:59:59Z\tAnn\t50\t5\t1\tcccc\n"    // the season before
      "2026-12-03T1\n"                                 // cut short by a full disk
      "\n"
      "2026-12-03T10:00:00Z\tCaf\x82\t20\t2\t1\tdddd";  // CP437, no line end
  // Ann's 30 and 10 points make 40, her 4 and 2 answers make 6, over 2 rounds: the repeated line
  // adds nothing, and the November line belongs to another season.
  const auto t = league::SeasonTotals(ledger, "2026-12");
  ASSERT_EQ(t.players.size(), 2u);
  EXPECT_EQ(t.players[0].name, "Ann");
  EXPECT_EQ(t.players[0].points, 40);
  EXPECT_EQ(t.players[0].answered, 6);
  EXPECT_EQ(t.players[0].rounds, 2);
  // Byte 0x82 is é in CP437 and comes out as UTF-8, C3 A9. The last line counts although it has no
  // line end.
  EXPECT_EQ(t.players[1].name, "Caf\xc3\xa9");
  // Only the line cut short is counted as skipped; the blank, repeated and earlier-season lines
  // are not.
  EXPECT_EQ(t.skippedLines, 1u);
}

TEST(HubMerge, TheTableIsTheSameInAnyOrderAndFlagsWhatIsImplausible) {
  league::KeptBoard a{Sample(), false, {}, {}};
  // After the snapshot come the clock mark, the names whose total fell and the names to leave out,
  // the last two in capitals. They match "Cy" and "Fay" whatever the case.
  league::KeptBoard b{{"zq-league",
                       "2026-12",
                       "99:1/102@zqnet",
                       3,
                       1797000000,
                       0,
                       {{"Cy", 30, 3, 1}, {"Di", 25, 5, 1}, {"Ed", 90, 2, 1}, {"Fay", 10, 1, 1}}},
                      true,
                      {"CY"},
                      {"FAY"}};
  const auto one = league::MergeStandings("zq-league", "2026-12", {a, b});
  const auto two = league::MergeStandings("zq-league", "2026-12", {b, a});
  EXPECT_EQ(league::ToJson(one), league::ToJson(two));

  std::vector<std::string> rows;
  for (const auto& r : one.players) {
    std::string flags;
    for (const auto& f : r.flags) flags += " " + f;
    rows.push_back(std::to_string(r.rank) + " " + r.total.name + flags);
  }
  // Ed's 90 points exceed the 20 that 2 answers can earn. Di's 25 fit within 50 but are no
  // multiple of ten. Cy and Ann both have 30 points yet get ranks of their own, 2 and 3. Fay is
  // absent.
  EXPECT_EQ(rows, (std::vector<std::string>{"1 Ed points-over-answered", "2 Cy total-went-down",
                                            "3 Ann", "4 Di points-not-multiple-of-10", "5 Bob"}));
  EXPECT_EQ(one.boards[1].flags, std::vector<std::string>{"clock-off"});

  // A count so large that ten times it is past any integer is still a count.
  league::KeptBoard huge = a;
  // Ten times INT64_MAX / 5 is about twice INT64_MAX, so a plain multiplication would overflow and
  // could flag Gus's 10 points.
  huge.snapshot.players = {{"Gus", 10, INT64_MAX / 5, 1}};
  EXPECT_EQ(league::MergeStandings("zq-league", "2026-12", {huge}).players.at(0).flags,
            std::vector<std::string>{});
}

TEST(HubMerge, ATotalThatFallsOrVanishesIsNoticed) {
  Snapshot older = Sample(), newer = Sample();
  newer.players = {{"ann", 20, 4, 2}};
  // Ann falls from 30 to 20 although her name is now written "ann", and Bob is missing altogether.
  // The other way round Ann rises and Bob is new, which is no loss.
  EXPECT_EQ(league::TotalsWentDown(older, newer), (std::set<std::string>{"ANN", "BOB"}));
  EXPECT_TRUE(league::TotalsWentDown(newer, older).empty());
}

}  // namespace
