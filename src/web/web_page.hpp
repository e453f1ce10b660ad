#pragma once
// The board's scores as a web page and as JSON: the same top ten the bulletins
// show, with the live nodes and the league standings when a writer of those put
// them beside it. Texts come in as CP437 and go out as UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/top_ten.hpp"
#include "platform/clock.hpp"

namespace zq {

// The page's file names in the web folder.
inline constexpr const char* kWebIndexFile = "index.html";
inline constexpr const char* kWebTopTenFile = "top10.json";
inline constexpr const char* kWebNodesFile = "nodes.json";
inline constexpr const char* kWebLeagueFile = "league.json";
// The PC font the page asks for, copied beside it (docs/web.md names its package).
inline constexpr const char* kWebFontFile = "Px_IBM_VGA8.ttf";

// A door running on a node, as the live view lists it.
struct WebNode {
  int node = 0;
  std::string caller;  // CP437
  int minutesInDoor = 0;
  // What the caller is doing, when the door answers on its live-node socket:
  // "menu", "round" or "duel"; empty when the door does not say.
  std::string activity{};
  int question = 0;  // the question on screen in a round, else 0
  int32_t score = 0;
  bool operator==(const WebNode&) const = default;
};

struct WebBoard {
  std::string boardName;  // CP437, as the door configuration names the BBS
  std::string gameTitle;  // CP437, the title the bulletins print ("ZQ TRIVIA ")
  hw::LocalTime made;
  TopTenTable topTen;
  // Who is playing, when the live view runs; nullopt leaves the section out.
  std::optional<std::vector<WebNode>> nodes;
  // The league section's finished HTML, when a league file could be read.
  std::optional<std::string> leagueHtml;
};

// CP437 bytes as UTF-8 text escaped for HTML (& < > " ' as references).
std::string HtmlText(std::string_view cp437);
// CP437 bytes as UTF-8, as the JSON files carry names.
std::string Utf8Text(std::string_view cp437);
// A name as the bulletins print it: control bytes blanked, cut to their width.
std::string ListedName(const std::string& name);

std::string TopTenJson(const WebBoard& board);
std::string NodesJson(const std::vector<WebNode>& nodes, const hw::LocalTime& made);
std::string IndexHtml(const WebBoard& board);

}  // namespace zq
