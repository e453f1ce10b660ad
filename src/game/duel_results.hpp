#pragma once
// A duel's points and outcome, its line in DUELS.LOG and the duel ladder
// (DUELS.BUL, and zqtool duels) read back from that log. Duels never touch
// PLAYERS.DAT: the game's own score stays the game's.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/node_protocol.hpp"
#include "platform/clock.hpp"

namespace zq {

inline constexpr const char* kDuelLogName = "DUELS.LOG";
inline constexpr const char* kDuelLadderName = "DUELS.BUL";
inline constexpr int kDuelPointsPerAnswer = 10;
// For the right answer given in less time than the other side's (a right
// answer the other side got wrong is the faster one).
inline constexpr int kDuelFasterBonus = 5;

struct DuelScore {
  int points = 0;
  int64_t ms = 0;  // the answers' times added up
};

// Both sides' scores from their answers in question order.
void ScoreDuel(const std::vector<hw::DuelProgress>& a, const std::vector<hw::DuelProgress>& b,
               DuelScore* scoreA, DuelScore* scoreB);
// 1 when a wins (more points, or as many in less time), -1 when b does, 0 a draw.
int CompareDuel(const DuelScore& a, const DuelScore& b);

struct DuelSide {
  int node = 0;
  std::string caller;  // as written for others
  DuelScore score;
};

// One line a duel, the winner first (either side for a draw): date, time,
// each side's node, caller, points and ms, then how it was decided
// ("points", "time", "draw", "forfeit"), separated by tabs (a name holds none).
std::string DuelLogLine(const hw::LocalTime& when, const DuelSide& winner, const DuelSide& other,
                        std::string_view how);
// The line appended to DUELS.LOG and the ladder rewritten from the whole log.
void RecordDuel(const hw::LocalTime& when, const DuelSide& winner, const DuelSide& other,
                std::string_view how);
// The ladder's rows from the log's contents: callers by wins, then draws, then
// points; lines that are not a duel's are skipped.
std::vector<std::string> DuelLadder(std::string_view log);

}  // namespace zq
