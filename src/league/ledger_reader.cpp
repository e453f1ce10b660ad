/*
 * Adds up one season's rounds from tab-separated ledger text in a single pass. Each line is parsed
 * into a round, dropped if it belongs to another month or its id was already counted, and
 * otherwise added to its player's total. Players are gathered in a map under an upper-cased name,
 * which also settles the order of the result. Names stay in CP437 bytes until a total first stores
 * one as UTF-8.
 */
#include "league/ledger_reader.hpp"

#include <map>
#include <set>

#include "console/cp437.hpp"

namespace league {

namespace {

struct Round {
  std::string when, name, id;
  int64_t points = 0, answered = 0;
};

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// Nine digits at most keep the value under 1,000,000,000, so the arithmetic cannot overflow.
// Signs, spaces and empty text fail, and value may be half built when they do.
bool SmallNumber(std::string_view text, int64_t& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// The six fields are time, name, points, answered, node and id. The node must be a number but is
// not kept.
bool ParseRound(std::string_view line, Round& r) {
  const auto f = Fields(line);
  if (f.size() != 6 || f[0].size() != 20 || f[0][19] != 'Z' || f[1].empty() || f[5].empty()) {
    return false;
  }
  int64_t node = 0;
  if (!SmallNumber(f[2], r.points) || !SmallNumber(f[3], r.answered) || !SmallNumber(f[4], node)) {
    return false;
  }
  r.when = f[0];
  r.name = f[1];
  r.id = f[5];
  return true;
}

std::string Utf8(std::string_view cp437) {
  std::string out;
  for (unsigned char c : cp437) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      hw::AppendUtf8(out, hw::Cp437ToUnicode(c));
    }
  }
  return out;
}

// Folds a to z alone; CP437 letters from 0x80 up still differ by case.
std::string Key(std::string_view name) {
  std::string k(name);
  for (char& c : k) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return k;
}

}  // namespace

LedgerTotals SeasonTotals(std::string_view text, const std::string& season) {
  LedgerTotals totals;
  std::map<std::string, PlayerTotal> byName;
  std::set<std::string> seen;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    Round r;
    if (!ParseRound(line, r)) {
      ++totals.skippedLines;
      continue;
    }
    // The first seven characters of "2026-12-05T10:00:00Z" are its season, "2026-12". The season
    // is tested first, so ids from other months never enter the set. Rounds dropped here are not
    // counted as skipped lines.
    if (r.when.compare(0, 7, season) != 0 || !seen.insert(r.id).second) continue;
    PlayerTotal& p = byName[Key(r.name)];
    // The spelling of the player's first counted round is the one shown.
    if (p.name.empty()) p.name = Utf8(r.name);
    p.points += r.points;
    p.answered += r.answered;
    p.rounds += 1;
  }
  for (auto& [key, p] : byName) totals.players.push_back(std::move(p));
  return totals;
}

}  // namespace league
