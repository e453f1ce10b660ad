/*
 * Carries a league's standings from the league folder to the web page and its JSON.
 * ReadJoinedLeague follows the link file to the folder, reads settings and standings, and checks
 * envelope, payload and rows in turn; a fault outside the rows yields no league, while a faulty
 * row is only left out. The resulting WebLeague holds its names and addresses in the code page,
 * cut to width, and both LeagueSectionHtml and LeagueJson render from it, each encoding the texts
 * for its own output.
 */
#include "web/web_league.hpp"

#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/files.hpp"
#include "platform/name_for_others.hpp"
#include "platform/numbers.hpp"
#include "web/json_read.hpp"
#include "web/web_page.hpp"

namespace zq {

namespace {

// In the league folder, as zqtool writes them.
constexpr const char* kLeagueSettingsFile = "league.conf";
constexpr const char* kStandingsFile = "league.json";
// The version expected of both the envelope and the payload inside it; kWebLeagueVersion is
// separate and marks the file written for the web.
constexpr int kLeagueFormatVersion = 1;
constexpr int kWebLeagueVersion = 1;
// An FTN address with its domain, and a league's id, are short.
constexpr size_t kAddressWidth = 40;

std::string InFolder(const std::string& dir, const char* file) {
  return dir.empty() || dir.back() == '/' ? dir + file : dir + "/" + file;
}

// A text of the file as the page shows it: in the code page, control bytes
// blanked, cut to width.
std::string Shown(const std::string& utf8, size_t width) {
  // Converted before the cut: the code page has one byte a character, so width counts characters
  // and no UTF-8 sequence is split.
  return hw::NameForOthers(Cp437FromUtf8(utf8)).substr(0, width);
}

bool IsSeason(const std::string& s) {
  // "2024-07" passes, "2024-7" fails on its length and "2024-13" on its month. The digits are
  // checked before the month is worked out from them.
  if (s.size() != 7 || s[4] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6}) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  const int month = (s[5] - '0') * 10 + (s[6] - '0');
  return month >= 1 && month <= 12;
}

// An FTN address without its domain and in lower case: the same board however
// its address was written (the hub's rows carry the domain, as the board's
// settings do, but a sysop may have typed either).
std::string NodeOf(const std::string& address) {
  // "1:2/3@Net" gives "1:2/3"; without an '@', find returns npos and substr keeps the whole
  // address.
  std::string node = address.substr(0, address.find('@'));
  for (char& c : node) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return node;
}

// A row of the standings when it is whole: rank, board, name, points, flags.
std::optional<WebLeagueRow> RowOf(const nlohmann::json& p, const std::string& thisNode) {
  const std::optional<int> rank = IntMember(p, "rank");
  const std::optional<std::string> board = TextMember(p, "board");
  const std::optional<std::string> name = TextMember(p, "name");
  const std::optional<int64_t> points = Int64Member(p, "points");
  const nlohmann::json* flags = Member(p, "flags", &nlohmann::json::is_array);
  if (!rank || *rank < 1 || !board || !name || !points || flags == nullptr) return std::nullopt;
  // An empty thisNode matches no row, so a board without an address in its settings does not claim
  // rows whose board is empty as well. Any entry in flags marks the row, whatever it says.
  return WebLeagueRow{*rank,
                      ListedName(Cp437FromUtf8(*name)),
                      Shown(*board, kAddressWidth),
                      *points,
                      !thisNode.empty() && NodeOf(*board) == thisNode,
                      !flags->empty()};
}

// The standings payload inside the hub's envelope, when both are whole and of
// the league joined.
std::optional<nlohmann::json> StandingsPayload(const std::string& bytes,
                                               const std::string& leagueId) {
  const std::optional<nlohmann::json> envelope = JsonObject(bytes);
  // An absent member is an empty optional, which compares unequal to the expected value, so
  // missing and wrong are refused alike.
  if (!envelope || Int64Member(*envelope, "zqleague") != kLeagueFormatVersion ||
      TextMember(*envelope, "kind") != "standings") {
    return std::nullopt;
  }
  const std::optional<std::string> text = TextMember(*envelope, "payload");
  // The payload is a string that itself holds JSON text, hence the second parse. Its league is
  // compared with the full id from the settings, not the shortened one shown.
  std::optional<nlohmann::json> payload = text ? JsonObject(*text) : std::nullopt;
  if (!payload || Int64Member(*payload, "version") != kLeagueFormatVersion ||
      TextMember(*payload, "kind") != "standings" || TextMember(*payload, "league") != leagueId) {
    return std::nullopt;
  }
  return payload;
}

}  // namespace

std::string LeagueFolderNamedBy(const std::string& linkFile) {
  // No link file means no league joined, told by an empty result rather than an exception.
  if (!hw::FileLength(linkFile)) return {};
  const auto lines = hw::ReadTextLines(linkFile, 1);
  return lines.empty() ? std::string() : hw::Trim(lines[0]);
}

std::optional<WebLeague> ReadJoinedLeague(const StandingsCheck& check) {
  std::string dir;
  try {
    dir = LeagueFolderNamedBy(kLeagueLinkFile);
  } catch (const std::exception&) {
    // A link file that cannot be read counts as no league, so the rest of the page is still
    // written.
    return std::nullopt;
  }
  if (dir.empty()) return std::nullopt;
  const std::optional<nlohmann::json> settings = ReadJsonObject(InFolder(dir, kLeagueSettingsFile));
  // Read once: the same bytes go to check and to the parser, so a file replaced in between cannot
  // show standings other than those checked.
  const std::optional<std::string> bytes = ReadSmallFile(InFolder(dir, kStandingsFile));
  if (!settings || !bytes) return std::nullopt;
  const std::optional<std::string> leagueId = TextMember(*settings, "league");
  const std::string address = TextMember(*settings, "address").value_or("");
  // An empty id is refused, or a payload with an empty league would match it. The check runs
  // before the payload is looked at; an empty check is skipped.
  if (!leagueId || leagueId->empty() || (check && !check(dir, *bytes))) return std::nullopt;

  const std::optional<nlohmann::json> payload = StandingsPayload(*bytes, *leagueId);
  if (!payload) return std::nullopt;
  const std::optional<std::string> season = TextMember(*payload, "season");
  const nlohmann::json* final = Member(*payload, "final", &nlohmann::json::is_boolean);
  const nlohmann::json* players = Member(*payload, "players", &nlohmann::json::is_array);
  if (!season || !IsSeason(*season) || final == nullptr || players == nullptr) return std::nullopt;

  WebLeague league{Shown(*leagueId, kAddressWidth),
                   *season,
                   Shown(address, kAddressWidth),
                   final->get<bool>(),
                   {}};
  for (const nlohmann::json& p : *players) {
    // The limit counts accepted rows, so a faulty one takes no place. Rows keep the file's order;
    // rank is shown but not sorted by.
    if (league.rows.size() == kWebLeagueRows) break;
    if (std::optional<WebLeagueRow> row = RowOf(p, NodeOf(address))) league.rows.push_back(*row);
  }
  return league;
}

std::string LeagueSectionHtml(const WebLeague& league) {
  std::string out = "<section class=\"league\">\n<h2>League " + HtmlText(league.league) +
                    ", season " + HtmlText(league.season) + (league.final ? " (final)" : "") +
                    "</h2>\n";
  // The section is closed here as well, without a table.
  if (league.rows.empty()) return out + "<p>No scores in the league yet.</p>\n</section>\n";
  out +=
      "<table class=\"list\">\n<thead><tr><th>Rank</th><th>Player</th><th>Board</th>"
      "<th>Points</th><th>Note</th></tr></thead>\n<tbody>\n";
  for (const WebLeagueRow& r : league.rows) {
    std::string note = r.thisBoard ? "this board" : "";
    // A row that is both reads "this board, flagged" and gets the class "green flagged".
    if (r.flagged) note += note.empty() ? "flagged" : ", flagged";
    out += std::string("<tr class=\"") + (r.thisBoard ? "green" : "cyan") +
           (r.flagged ? " flagged" : "") + "\"><td>" + std::to_string(r.rank) + ".</td><td>" +
           HtmlText(r.name) + "</td><td>" + HtmlText(r.board) + "</td><td>" +
           hw::PlainNumber(r.points) + "</td><td>" + note + "</td></tr>\n";
  }
  return out +
         "</tbody>\n</table>\n<p class=\"note\">Flagged rows still count: the league's "
         "coordinator is looking at them.</p>\n</section>\n";
}

std::string LeagueJson(const WebLeague& league) {
  // Made an array at the start, so that a league without rows gives [] and not null; the ordered
  // type keeps the keys as listed.
  nlohmann::ordered_json players = nlohmann::ordered_json::array();
  for (const WebLeagueRow& r : league.rows) {
    players.push_back({{"rank", r.rank},
                       {"name", Utf8Text(r.name)},
                       {"board", Utf8Text(r.board)},
                       {"points", r.points},
                       {"this_board", r.thisBoard},
                       {"flagged", r.flagged}});
  }
  // The texts go back to UTF-8 because dump throws on bytes that are not valid UTF-8. The season
  // needs no conversion: IsSeason let only digits and a dash through.
  const nlohmann::ordered_json doc = {{"format", "zqtrivia-league"},
                                      {"version", kWebLeagueVersion},
                                      {"league", Utf8Text(league.league)},
                                      {"season", league.season},
                                      {"final", league.final},
                                      {"board", Utf8Text(league.thisBoard)},
                                      {"players", players}};
  return doc.dump(2) + "\n";
}

}  // namespace zq
