/*
 * Compares a board's successive tables and folds the boards' kept snapshots into one ranked table.
 * The names TotalsWentDown returns are NameKey forms, and MergeStandings looks them up through
 * KeptBoard by the same key, so both must keep using one folding. Nothing is stored between calls;
 * results depend on the arguments alone.
 */
#include "league/hub_merge.hpp"

#include <algorithm>
#include <cstdint>
#include <map>

namespace league {

// Bytes of multi-byte UTF-8 characters pass unchanged, so zoë becomes ZOë. Sets of names checked
// against this key must hold the same form.
std::string NameKey(const std::string& name) {
  std::string k = name;
  for (char& c : k) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return k;
}

namespace {

// More points than 10 a question, worked out without 10 x answered overflowing
// for a count past any real one (a board signs whatever its table says).
bool OverAnswered(const PlayerTotal& p) {
  // Above INT64_MAX / 10 the tenfold product exceeds any int64_t, so points cannot be higher;
  // below INT64_MIN / 10 it lies under them all, so points must be.
  if (p.answered > INT64_MAX / 10) return false;
  if (p.answered < INT64_MIN / 10) return true;
  return p.points > 10 * p.answered;
}

}  // namespace

std::set<std::string> TotalsWentDown(const Snapshot& older, const Snapshot& newer) {
  std::map<std::string, int64_t> before;
  for (const auto& p : older.players) before[NameKey(p.name)] = p.points;
  std::set<std::string> down;
  std::set<std::string> present;
  for (const auto& p : newer.players) {
    const std::string k = NameKey(p.name);
    present.insert(k);
    if (auto it = before.find(k); it != before.end() && p.points < it->second) down.insert(k);
  }
  // A player who vanished from the board's table lost every point.
  for (const auto& [k, points] : before) {
    // Someone who vanished with zero or fewer points had nothing to lose and is not reported.
    if (points > 0 && !present.count(k)) down.insert(k);
  }
  return down;
}

Standings MergeStandings(const std::string& leagueId, const std::string& season,
                         const std::vector<KeptBoard>& boards) {
  Standings s;
  s.league = leagueId;
  s.season = season;
  for (const KeptBoard& b : boards) {
    BoardRow row{b.snapshot.board, b.snapshot.seq, b.snapshot.made, {}};
    if (b.clockOff) row.flags.push_back(kFlagClockOff);
    s.boards.push_back(row);
    for (const PlayerTotal& p : b.snapshot.players) {
      const std::string key = NameKey(p.name);
      // Skipped before a row exists, so a dropped player takes no rank and is not in playersTotal.
      if (b.droppedPlayers.count(key)) continue;
      StandingRow r{0, b.snapshot.board, p, {}};
      if (p.points % 10 != 0) r.flags.push_back(kFlagNotTens);
      if (OverAnswered(p)) r.flags.push_back(kFlagOverAnswered);
      if (b.wentDown.count(key)) r.flags.push_back(kFlagWentDown);
      s.players.push_back(std::move(r));
    }
  }
  std::sort(s.boards.begin(), s.boards.end(),
            [](const BoardRow& a, const BoardRow& b) { return a.board < b.board; });
  // Sorted through an index with each row's name key made once.
  std::vector<std::string> keys;
  keys.reserve(s.players.size());
  for (const StandingRow& r : s.players) keys.push_back(NameKey(r.total.name));
  std::vector<size_t> index(s.players.size());
  for (size_t i = 0; i < index.size(); ++i) index[i] = i;
  // The comparator reads rows and keys by original position, so rows may move only after the sort.
  // The raw name comes last to settle names that differ only in case, since std::sort keeps no
  // order among equals.
  std::sort(index.begin(), index.end(), [&](size_t x, size_t y) {
    const StandingRow &a = s.players[x], &b = s.players[y];
    if (a.total.points != b.total.points) return a.total.points > b.total.points;
    if (a.total.answered != b.total.answered) return a.total.answered < b.total.answered;
    if (int c = a.board.compare(b.board)) return c < 0;
    if (int c = keys[x].compare(keys[y])) return c < 0;
    return a.total.name < b.total.name;
  });
  std::vector<StandingRow> sorted;
  sorted.reserve(index.size());
  for (size_t i : index) sorted.push_back(std::move(s.players[i]));
  s.players = std::move(sorted);
  for (size_t i = 0; i < s.players.size(); ++i) {
    StandingRow& r = s.players[i];
    const bool tie = i > 0 && s.players[i - 1].total.points == r.total.points &&
                     s.players[i - 1].total.answered == r.total.answered;
    // Rows of 100/10, 80/9, 80/9 and 70/8 points/answered rank 1, 2, 2, 4: a tie copies the rank
    // above, and the next row takes its own position.
    r.rank = tie ? s.players[i - 1].rank : static_cast<int>(i + 1);
  }
  s.playersTotal = s.players.size();
  return s;
}

std::string StandingsContent(const Standings& s) {
  nlohmann::json j = ToJson(s);
  // Flags and ranks stay in, so a newly flagged row counts as a change.
  j.erase("seq");
  j.erase("made");
  // A board's next snapshot with the same table changes nothing worth sending.
  for (auto& b : j["boards"]) {
    b.erase("seq");
    b.erase("made");
  }
  return j.dump();
}

}  // namespace league
