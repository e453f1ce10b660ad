/*
 * Turns times into calendar-month seasons and back, and decides whether a season still takes
 * entries. Season text is checked and split into year and month, the month arithmetic is done on
 * those numbers, and the result becomes text or UTC seconds again. The open and closed tests take
 * the present time as a parameter, so callers can ask about any moment.
 */
#include "league/season.hpp"

#include <cstdio>
#include <ctime>

#include "league/league_error.hpp"

namespace league {

namespace {

struct Month {
  int year, month;
};

bool ParseSeason(const std::string& text, Month& m) {
  if (text.size() != 7 || text[4] != '-') return false;
  // With the digits checked here, the std::stoi calls below cannot throw.
  for (size_t i : {0, 1, 2, 3, 5, 6}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  m.year = std::stoi(text.substr(0, 4));
  m.month = std::stoi(text.substr(5, 2));
  return m.year >= 1970 && m.month >= 1 && m.month <= 12;
}

std::string Text(Month m) {
  char s[32];
  snprintf(s, sizeof s, "%04d-%02d", m.year % 10000, m.month % 100);
  return s;
}

// struct tm counts years from 1900 and months from 0, so 2026-12 is stored as 126 and 11. timegm
// reads it as UTC whatever the local time zone.
int64_t MonthStart(Month m) {
  struct tm tm {};
  tm.tm_year = m.year - 1900;
  tm.tm_mon = m.month - 1;
  tm.tm_mday = 1;
  return static_cast<int64_t>(timegm(&tm));
}

Month Parsed(const std::string& season) {
  Month m{};
  if (!ParseSeason(season, m)) throw LeagueError("not a season: " + season);
  return m;
}

}  // namespace

bool IsSeason(const std::string& text) {
  Month m{};
  return ParseSeason(text, m);
}

int64_t NowSeconds() { return static_cast<int64_t>(time(nullptr)); }

std::string SeasonOfNow() { return SeasonOf(NowSeconds()); }

std::string SeasonOf(int64_t utcSeconds) {
  const time_t t = static_cast<time_t>(utcSeconds);
  struct tm tm {};
  gmtime_r(&t, &tm);
  return Text({tm.tm_year + 1900, tm.tm_mon + 1});
}

// December rolls into the next year: "2026-12" ends at 2027-01-01T00:00:00Z, a second that already
// belongs to "2027-01".
int64_t SeasonEnd(const std::string& season) {
  Month m = Parsed(season);
  return MonthStart(m.month == 12 ? Month{m.year + 1, 1} : Month{m.year, m.month + 1});
}

std::string PreviousSeason(const std::string& season) {
  Month m = Parsed(season);
  return Text(m.month == 1 ? Month{m.year - 1, 12} : Month{m.year, m.month - 1});
}

bool SeasonOpen(const std::string& season, int64_t now, int64_t graceSeconds) {
  if (!IsSeason(season)) return false;
  const std::string current = SeasonOf(now);
  return season == current ||
         (season == PreviousSeason(current) && !SeasonClosed(season, now, graceSeconds));
}

// With a grace of 432000 seconds (five days), "2026-11" closes at 2026-12-06T00:00:00Z exactly;
// one second earlier it is still open.
bool SeasonClosed(const std::string& season, int64_t now, int64_t graceSeconds) {
  return now >= SeasonEnd(season) + graceSeconds;
}

}  // namespace league
