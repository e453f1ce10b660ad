#pragma once
// The league section of the board's web page: this season's standings from the
// hub's signed league.json in the league folder LEAGUE.CFG names, as a table on
// the page and as a small league.json beside it. The hub's file came over the
// network: it is read with a size limit and every field's type checked, and a
// row that is not whole is left out.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zq {

// In the door's folder: the league folder's path on its first line, written by
// `zqtool league join`.
inline constexpr const char* kLeagueLinkFile = "LEAGUE.CFG";
// Rows the page and its league.json show: the top of the season's table.
inline constexpr size_t kWebLeagueRows = 100;

struct WebLeagueRow {
  int rank = 0;
  std::string name;   // CP437, as the page's other names
  std::string board;  // the board's FTN address, CP437
  int64_t points = 0;
  bool thisBoard = false;  // a player of the board the page is for
  bool flagged = false;    // the hub flagged the row (it still counts)
  bool operator==(const WebLeagueRow&) const = default;
};

struct WebLeague {
  std::string league;     // the league's id, CP437
  std::string season;     // YYYY-MM
  std::string thisBoard;  // this board's FTN address, CP437
  bool final = false;
  std::vector<WebLeagueRow> rows;
};

// Whether a standings file's bytes are the hub's, signed with the hub's key the
// league folder's settings hold. The door links no signature code: it passes
// none and relies on the check zqtool's toss made before it wrote the file.
using StandingsCheck =
    std::function<bool(const std::string& leagueDir, const std::string& fileBytes)>;

// The folder a LEAGUE.CFG names on its first line; empty when the file is
// missing or empty (no league joined). Throws the RuntimeError of a failed read.
std::string LeagueFolderNamedBy(const std::string& linkFile);

// The standings of the league joined from the current folder, nullopt when none
// is joined or its files are missing, too large, not whole, of another league,
// or refused by check.
std::optional<WebLeague> ReadJoinedLeague(const StandingsCheck& check);

std::string LeagueSectionHtml(const WebLeague& league);
std::string LeagueJson(const WebLeague& league);

}  // namespace zq
