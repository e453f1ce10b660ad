#pragma once
// The league's calendar, in UTC: one season a calendar month ("2026-12"), whose
// snapshots are still taken for a grace period after it ends; then its table is
// final.
#include <cstdint>
#include <string>

namespace league {

inline constexpr int64_t kDaySeconds = 86400;

// The system's UTC clock, and the season it is in.
int64_t NowSeconds();
std::string SeasonOfNow();
// The season a UTC time falls in.
std::string SeasonOf(int64_t utcSeconds);
// The first second of the season after it (its end); throws LeagueError when the
// text is not a season.
int64_t SeasonEnd(const std::string& season);
std::string PreviousSeason(const std::string& season);
bool IsSeason(const std::string& text);

// The seasons a snapshot may be for at time now: the current one, and the one
// before while its grace period lasts.
bool SeasonOpen(const std::string& season, int64_t now, int64_t graceSeconds);
// Whether the season's grace period is over.
bool SeasonClosed(const std::string& season, int64_t now, int64_t graceSeconds);

}  // namespace league
