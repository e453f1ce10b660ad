/*
 * Scores a duel from both sides' answers, compares the scores, logs the result as one
 * tab-separated line and builds the ladder from the log's text. RecordDuel appends its line before
 * it reads the whole log back, so the new duel is counted and the ladder is worked out afresh.
 * DuelLogLine and DuelLadder must agree on the order of the fields.
 */
#include "game/duel_results.hpp"

#include <algorithm>
#include <map>

#include "platform/files.hpp"
#include "platform/name_for_others.hpp"
#include "platform/numbers.hpp"

namespace zq {
namespace {

// Date and time, four fields for each side and the way it was decided: 2 + 4 + 4 + 1. The callers
// are then at 3 and 7, their points at 4 and 8, the decision at 10.
constexpr size_t kLogFields = 11;

struct LadderRow {
  std::string caller;
  int wins = 0, losses = 0, draws = 0;
  int64_t points = 0;
};

// Empty parts are kept, so that field numbers stay right; a text ending in the separator gives an
// empty last part.
std::vector<std::string> Split(std::string_view line, char by) {
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    const size_t end = line.find(by, at);
    parts.emplace_back(line.substr(at, end - at));
    if (end == std::string_view::npos) return parts;
    at = end + 1;
  }
}

// Nine digits at most keep the number within an int32_t; a sign is refused.
bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void ScoreDuel(const std::vector<hw::DuelProgress>& a, const std::vector<hw::DuelProgress>& b,
               DuelScore* scoreA, DuelScore* scoreB) {
  *scoreA = {};
  *scoreB = {};
  // The longer list sets the count: a side without an answer to a question counts as not right
  // there and adds no time.
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const hw::DuelProgress* pa = i < a.size() ? &a[i] : nullptr;
    const hw::DuelProgress* pb = i < b.size() ? &b[i] : nullptr;
    if (pa) scoreA->ms += pa->ms;
    if (pb) scoreB->ms += pb->ms;
    const bool rightA = pa && pa->right, rightB = pb && pb->right;
    if (rightA) scoreA->points += kDuelPointsPerAnswer;
    if (rightB) scoreB->points += kDuelPointsPerAnswer;
    // Both right in 3000 and 4000 ms gives 15 and 10 points; equal times give 10 each, as neither
    // is faster.
    if (rightA && (!rightB || pa->ms < pb->ms)) scoreA->points += kDuelFasterBonus;
    if (rightB && (!rightA || pb->ms < pa->ms)) scoreB->points += kDuelFasterBonus;
  }
}

int CompareDuel(const DuelScore& a, const DuelScore& b) {
  if (a.points != b.points) return a.points > b.points ? 1 : -1;
  if (a.ms != b.ms) return a.ms < b.ms ? 1 : -1;
  return 0;
}

std::string DuelLogLine(const hw::LocalTime& when, const DuelSide& winner, const DuelSide& other,
                        std::string_view how) {
  std::string line = hw::DateText(when) + "\t" + hw::HourMinuteText(when);
  for (const DuelSide* side : {&winner, &other}) {
    line += "\t" + hw::PlainNumber(side->node) + "\t" + hw::NameForOthers(side->caller) + "\t" +
            hw::PlainNumber(side->score.points) + "\t" +
            hw::PlainNumber(static_cast<int32_t>(side->score.ms));
  }
  return line + "\t" + std::string(how);
}

void RecordDuel(const hw::LocalTime& when, const DuelSide& winner, const DuelSide& other,
                std::string_view how) {
  hw::AppendLine(kDuelLogName, DuelLogLine(when, winner, other, how));
  hw::WriteTextFileAtomic(kDuelLadderName, DuelLadder(hw::ReadWholeFile(kDuelLogName)));
}

std::vector<std::string> DuelLadder(std::string_view log) {
  std::map<std::string, LadderRow> rows;
  for (std::string line : Split(log, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> f = Split(line, '\t');
    // This also drops the empty part after the log's last line break.
    if (f.size() != kLogFields || !AllDigits(f[4]) || !AllDigits(f[8])) continue;
    const bool draw = f[10] == "draw";
    // A map's references stay valid when another row is added, so both can be held at once.
    LadderRow& won = rows[f[3]];
    LadderRow& lost = rows[f[7]];
    won.caller = f[3];
    lost.caller = f[7];
    won.points += hw::TextToInt32(f[4]);
    lost.points += hw::TextToInt32(f[8]);
    // Any other word, a forfeit included, is a win for the side written first.
    if (draw) {
      ++won.draws;
      ++lost.draws;
    } else {
      ++won.wins;
      ++lost.losses;
    }
  }
  std::vector<LadderRow> sorted;
  for (auto& [name, row] : rows) sorted.push_back(row);
  // Rows equal in all three keep the map's order, by name, and still get successive ranks.
  std::stable_sort(sorted.begin(), sorted.end(), [](const LadderRow& a, const LadderRow& b) {
    if (a.wins != b.wins) return a.wins > b.wins;
    if (a.draws != b.draws) return a.draws > b.draws;
    return a.points > b.points;
  });
  std::vector<std::string> lines = {
      "                               The duel ladder", "",
      " Rank  Caller                          Won  Lost  Drawn  Points"};
  int rank = 0;
  for (const LadderRow& r : sorted) {
    lines.push_back(hw::PadLeft(hw::PlainNumber(++rank), 5) + "  " +
                    hw::PadField(hw::TextForOthers(r.caller, 30), 30) +
                    hw::PadLeft(hw::PlainNumber(r.wins), 5) +
                    hw::PadLeft(hw::PlainNumber(r.losses), 6) +
                    hw::PadLeft(hw::PlainNumber(r.draws), 7) +
                    hw::PadLeft(hw::PlainNumber(static_cast<int32_t>(r.points)), 8));
  }
  return lines;
}

}  // namespace zq
