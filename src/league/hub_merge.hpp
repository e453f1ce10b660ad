#pragma once
// The coordinator's merge: every member board's newest snapshot for a season
// into one table, ranked the same way whatever order the snapshots came in.
// What looks implausible is flagged, never dropped.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "league/league_format.hpp"

namespace league {

inline constexpr const char* kFlagNotTens = "points-not-multiple-of-10";
inline constexpr const char* kFlagOverAnswered = "points-over-answered";
inline constexpr const char* kFlagWentDown = "total-went-down";
inline constexpr const char* kFlagClockOff = "clock-off";
// A board's clock may be this far from the hub's before the board is flagged.
inline constexpr int64_t kClockSlackSeconds = 86400;

// One member board as the hub keeps it for a season.
struct KeptBoard {
  Snapshot snapshot;
  bool clockOff = false;                 // flagged when any of its snapshots came off
  std::set<std::string> wentDown;        // upper-cased names whose total ever fell
  std::set<std::string> droppedPlayers;  // upper-cased names the coordinator dropped
};

// Upper-cased ASCII letters: how names are told apart.
std::string NameKey(const std::string& name);
// The names whose total in newer is below their total in older.
std::set<std::string> TotalsWentDown(const Snapshot& older, const Snapshot& newer);
// The table: by points (most first), then fewer answered, then board and name;
// equal points and answered share a rank. seq and made are left to the caller.
Standings MergeStandings(const std::string& leagueId, const std::string& season,
                         const std::vector<KeptBoard>& boards);
// The standings without what changes at every toss (seq, made): two tables are
// the same when these are.
std::string StandingsContent(const Standings& s);

}  // namespace league
