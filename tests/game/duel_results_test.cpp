// A duel's points (10 a right answer, the bonus for the faster right one),
// the outcome with ties broken by time, its log line and the ladder read
// back from the log as the door appends it.
#include "game/duel_results.hpp"

#include <gtest/gtest.h>

namespace zq {
namespace {

using hw::DuelProgress;

// Both helpers leave answered at 0, so the cases below differ only in right and ms.
DuelProgress Right(int32_t ms) { return {.answered = 0, .right = true, .ms = ms}; }
DuelProgress Wrong(int32_t ms) { return {.answered = 0, .right = false, .ms = ms}; }

TEST(DuelResults, PointsBonusAndOutcome) {
  const struct {
    const char* what;
    std::vector<DuelProgress> a, b;
    // The outcome is seen from a: 1 when a wins, -1 when b wins, 0 for a draw.
    int pointsA, pointsB, outcome;
  } cases[] = {
      {"both right: the faster gets the bonus", {Right(900)}, {Right(1200)}, 15, 10, 1},
      {"both right as fast: no bonus, a draw", {Right(900)}, {Right(900)}, 10, 10, 0},
      {"a lone right answer is the faster", {Wrong(100)}, {Right(5000)}, 0, 15, -1},
      {"as many points: less time wins",
       {Right(900), Wrong(100)},
       {Wrong(100), Right(1000)},
       15,
       15,
       1},
      {"a side that left has fewer answers", {Right(1), Right(1)}, {Right(2)}, 30, 10, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DuelScore a, b;
    ScoreDuel(c.a, c.b, &a, &b);
    // In the last case b has no second answer, so a's counts as a lone right one: 15 + 15 = 30
    // against 10.
    EXPECT_EQ(a.points, c.pointsA);
    EXPECT_EQ(b.points, c.pointsB);
    EXPECT_EQ(CompareDuel(a, b), c.outcome);
    // Swapping the sides must only flip the sign, so neither argument position is favoured.
    EXPECT_EQ(CompareDuel(b, a), -c.outcome);
  }
}

TEST(DuelResults, TheLadderRanksWinsThenDrawsThenPointsAndSkipsOtherLines) {
  const hw::LocalTime when{.year = 2026, .month = 12, .day = 25, .hour = 19, .minute = 5};
  // The winner's side goes first; a draw fills the same two places, and only the last word tells
  // them apart.
  auto line = [&](const char* winner, int pw, const char* other, int po, const char* how) {
    return DuelLogLine(when, {1, winner, {pw, 1000}}, {2, other, {po, 2000}}, how) + "\r\n";
  };
  // The ESC in the name comes out as a blank, and the minute 5 as two digits.
  EXPECT_EQ(line("ANN\x1b", 150, "BOB", 30, "points"),
            "12-25-2026\t19:05\t1\tANN \t150\t1000\t2\tBOB\t30\t2000\tpoints\r\n");
  const std::string log = line("ANN", 150, "BOB", 30, "points") +
                          line("CY", 40, "ANN", 0, "forfeit") + "\r\nnot a duel\r\n" +
                          line("BOB", 50, "CY", 50, "draw") + line("CY", 10, "BOB", 10, "time");
  const std::vector<std::string> ladder = DuelLadder(log);
  // Three lines come before the first player, so the ranks start at index 3.
  ASSERT_EQ(ladder.size(), 6u);
  // The columns are wins, losses, draws and points: CY has 40 + 50 + 10 = 100, and ranks above
  // ANN's 150 by two wins to one.
  EXPECT_EQ(ladder[3], "    1  CY                                2     0      1     100");
  EXPECT_EQ(ladder[4], "    2  ANN                               1     1      0     150");
  EXPECT_EQ(ladder[5], "    3  BOB                               0     2      1      90");
}

}  // namespace
}  // namespace zq
