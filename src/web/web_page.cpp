/*
 * Turns a WebBoard into strings: the page's HTML, the top ten as JSON and the live nodes as JSON.
 * IndexHtml builds the frame and appends Screen, NodesSection and the ready league HTML in that
 * order; the two JSON builders stand apart from it. Names are cleaned through NameForOthers while
 * still CP437, then go through HtmlText for the page or Utf8Text for JSON. The builders write no
 * files and share only constants.
 */
#include "web/web_page.hpp"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "console/cp437.hpp"
#include "platform/name_for_others.hpp"
#include "platform/numbers.hpp"

namespace zq {

namespace {

constexpr int kJsonFormatVersion = 1;
constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// The ANSI bulletin's colours (bold SGR on black) as the PC palette shows them.
constexpr const char* kStyle =
    R"(@font-face{font-family:"PC VGA";src:url("Px_IBM_VGA8.ttf") format("truetype")}
:root{color-scheme:dark}
body{margin:0;padding:1rem .5rem;background:#111;color:#aaa;font-family:"PC VGA",monospace;font-size:16px;line-height:1.25}
main{max-width:42em;margin:0 auto}
h1,h2,p{margin:.5em 0;font-weight:normal}
h1{color:#ff5;font-size:2em;line-height:1}
h2{color:#5ff;font-size:1.25em}
a{color:#55f}
.month{color:#5f5}
.screen{width:80ch;max-width:100%;overflow:hidden;background:#000;padding:.5em 0;font-size:min(16px,calc((100vw - 1rem) / 40));line-height:1}
.row{white-space:pre;margin:0;min-height:1em}
.white{color:#fff}.green{color:#5f5}.yellow{color:#ff5}.red{color:#f55}.cyan{color:#5ff}
table{border-collapse:collapse}
td,th{padding:0;font-weight:normal;text-align:left;white-space:pre}
.top-ten{table-layout:fixed;width:80ch}
.top-ten thead{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0)}
col.place{width:14ch}col.name{width:46ch}col.score{width:10ch}col.rest{width:10ch}
.top-ten .place,.top-ten .score{text-align:right}
.top-ten .name{padding-left:1ch;overflow:hidden}
.list td,.list th{padding:0 1ch 0 0}
.list th{color:#ff5}
.list .flagged td:last-child{color:#f55}
footer{color:#555;font-size:.75em;margin-top:2em}
@media (max-width:40rem){.screen{width:auto;font-size:14px;line-height:1.25}
.row{white-space:normal;text-align:center}.rule{white-space:nowrap;text-align:left}
.top-ten{width:100%}col.place{width:4ch}col.name{width:auto}col.score{width:7ch}col.rest{width:0}
.top-ten .name{white-space:normal}}
)";

// Without the cast a byte such as 0xCD is -51 where char is signed, not code page position 205.
void AppendCodePoints(std::string& out, std::string_view cp437) {
  for (const char c : cp437) hw::AppendUtf8(out, hw::Cp437ToUnicode(static_cast<uint8_t>(c)));
}

std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// The year is not padded, so 21 March 2026 gives "2026-03-21". TopTenJson relies on a four-digit
// year when it takes the first seven characters as the month.
std::string IsoDate(const hw::LocalTime& t) {
  return std::to_string(t.year) + "-" + TwoDigits(t.month) + "-" + TwoDigits(t.day);
}

std::string IsoStamp(const hw::LocalTime& t) {
  return IsoDate(t) + "T" + TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" +
         TwoDigits(t.second);
}

std::string MonthName(const hw::LocalTime& t) {
  // Keeps the index inside kMonths: month 3 reads kMonths[2], while 0 or 13 falls back to January.
  const int m = t.month >= 1 && t.month <= 12 ? t.month : 1;
  return std::string(kMonths[m - 1]) + " " + std::to_string(t.year);
}

// extra is joined straight onto colour, so it must bring its own leading blank: "yellow" and "
// rule" give the class "row yellow rule". Only the text is escaped, not the class strings.
std::string Row(const char* colour, std::string_view cp437, const char* extra = "") {
  return std::string("<p class=\"row ") + colour + extra + "\">" + HtmlText(cp437) + "</p>\n";
}

std::string TopTenTable(const WebBoard& board) {
  // The col classes get their widths from kStyle: 14 + 46 + 10 + 10 = 80 columns. The empty fourth
  // column only fills up that width, and narrow screens shrink it to nothing.
  std::string out =
      "<table class=\"top-ten\">\n<colgroup><col class=\"place\"><col class=\"name\">"
      "<col class=\"score\"><col class=\"rest\"></colgroup>\n<thead><tr><th "
      "class=\"place\">Place</th>"
      "<th class=\"name\">Name</th><th class=\"score\">Score</th><th class=\"rest\"></th>"
      "</tr></thead>\n<tbody>\n";
  for (size_t i = 0; i < board.topTen.size(); ++i) {
    const TopTenEntry& e = board.topTen[i];
    // ListedName cuts the name before HtmlText escapes it. The other way round, the cut could fall
    // inside an escaped character, and the letters of the escape would count towards the width.
    out += std::string("<tr class=\"") + (i == 0 ? "red" : "cyan") + "\"><td class=\"place\">" +
           std::to_string(i + 1) + ".</td><td class=\"name\">" + HtmlText(ListedName(e.name)) +
           "</td><td class=\"score\">" + hw::PlainNumber(e.score) +
           "</td><td class=\"rest\"></td></tr>\n";
  }
  return out + "</tbody>\n</table>\n";
}

// The bulletin as the ANSI screen shows it: title, date, rules of double lines.
std::string Screen(const WebBoard& board) {
  // Only the title and date lines are used, since TopTenTable builds the entries as real cells.
  // Both bring the leading blanks that centre them, which .row keeps on wide screens.
  const BulletinTexts texts = BuildBulletins(board.gameTitle, "", board.topTen, board.made);
  const std::string rule(79, '\xCD');
  return "<div class=\"screen\">\n" + Row("white", texts.plain[0]) + Row("green", texts.plain[1]) +
         Row("yellow", rule, " rule") + TopTenTable(board) + Row("yellow", rule, " rule") +
         "</div>\n";
}

std::string NodesSection(const std::vector<WebNode>& nodes) {
  std::string out = "<section class=\"nodes\">\n<h2>Who's playing</h2>\n";
  if (nodes.empty()) return out + "<p>Nobody is playing right now.</p>\n</section>\n";
  // What each caller is doing has columns only when a door told it.
  const bool doing =
      std::any_of(nodes.begin(), nodes.end(), [](const WebNode& n) { return !n.activity.empty(); });
  out += "<table class=\"list\">\n<thead><tr><th>Node</th><th>Caller</th><th>In the game</th>";
  if (doing) out += "<th>Doing</th><th>Question</th><th>Score</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const WebNode& n : nodes) {
    out += "<tr><td>" + std::to_string(n.node) + "</td><td>" +
           HtmlText(hw::NameForOthers(n.caller)) + "</td><td>" + std::to_string(n.minutesInDoor) +
           " min</td>";
    // Once the header has the three extra columns, a node that told nothing needs empty cells, or
    // its row would be shorter than the others.
    if (doing && n.activity.empty()) {
      out += "<td></td><td></td><td></td>";
    } else if (doing) {
      out += "<td>" + HtmlText(n.activity) + "</td><td>" +
             (n.question > 0 ? std::to_string(n.question) : "") + "</td><td>" +
             std::to_string(n.score) + "</td>";
    }
    out += "</tr>\n";
  }
  return out + "</tbody>\n</table>\n</section>\n";
}

}  // namespace

// The cut counts bytes, which equal characters only while the text is CP437. It has to come before
// the conversion to UTF-8, where a character can take several bytes.
std::string ListedName(const std::string& name) {
  return hw::NameForOthers(name).substr(0, kBulletinNameWidth);
}

std::string Utf8Text(std::string_view cp437) {
  std::string out;
  AppendCodePoints(out, cp437);
  return out;
}

// Quotes are escaped too, so the result also fits inside a quoted attribute. Apply it once per
// text: a second pass would escape the ampersands that the first one wrote.
std::string HtmlText(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        hw::AppendUtf8(out, hw::Cp437ToUnicode(static_cast<uint8_t>(c)));
    }
  }
  return out;
}

std::string TopTenJson(const WebBoard& board) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (size_t i = 0; i < board.topTen.size(); ++i) {
    entries.push_back({{"place", i + 1},
                       {"name", Utf8Text(ListedName(board.topTen[i].name))},
                       {"score", board.topTen[i].score}});
  }
  const nlohmann::ordered_json doc = {{"format", "zqtrivia-top10"},
                                      {"version", kJsonFormatVersion},
                                      {"board", Utf8Text(hw::Trim(board.boardName))},
                                      {"game", Utf8Text(hw::Trim(board.gameTitle))},
                                      {"month", IsoDate(board.made).substr(0, 7)},
                                      {"made", IsoStamp(board.made)},
                                      {"entries", entries}};
  // dump throws on text that is not valid UTF-8, so the CP437 names and titles must pass through
  // Utf8Text first.
  return doc.dump(2) + "\n";
}

std::string NodesJson(const std::vector<WebNode>& nodes, const hw::LocalTime& made) {
  // Starting from array() makes an empty list come out as []; a default-constructed value would be
  // written as null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const WebNode& n : nodes) {
    nlohmann::ordered_json entry = {{"node", n.node},
                                    {"caller", Utf8Text(hw::NameForOthers(n.caller))},
                                    {"minutes_in_door", n.minutesInDoor}};
    // These keys exist only for a node that told its activity, so a reader must expect them to be
    // missing. Question 0 is written as 0, while the page leaves it blank.
    if (!n.activity.empty()) {
      entry["activity"] = n.activity;
      entry["question"] = n.question;
      entry["score"] = n.score;
    }
    list.push_back(std::move(entry));
  }
  const nlohmann::ordered_json doc = {{"format", "zqtrivia-nodes"},
                                      {"version", kJsonFormatVersion},
                                      {"made", IsoStamp(made)},
                                      {"nodes", list}};
  return doc.dump(2) + "\n";
}

std::string IndexHtml(const WebBoard& board) {
  // Trimmed because the page adds its own blanks: "ZQ TRIVIA " would otherwise put two of them
  // before "Top Ten".
  const std::string boardName = HtmlText(hw::Trim(board.boardName));
  const std::string game = HtmlText(hw::Trim(board.gameTitle));
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      boardName + " - " + game + " Top Ten</title>\n<style>\n" + kStyle + "</style>\n</head>\n" +
      "<body>\n<main>\n<h1>" + boardName + "</h1>\n<p class=\"month\">" + game + " top ten for " +
      MonthName(board.made) + "</p>\n" + Screen(board);
  if (board.nodes) out += NodesSection(*board.nodes);
  // Goes in unescaped because it is finished HTML, so whoever fills leagueHtml must already have
  // escaped the names in it.
  if (board.leagueHtml) out += *board.leagueHtml;
  out += "<footer>\n<p>Made " + IsoDate(board.made) + " " + TwoDigits(board.made.hour) + ":" +
         TwoDigits(board.made.minute) + ". The same list as <a href=\"" + kWebTopTenFile + "\">" +
         kWebTopTenFile +
         "</a>. PC font from VileR's Ultimate Oldschool PC Font Pack (CC BY-SA 4.0).</p>\n"
         "</footer>\n</main>\n</body>\n</html>\n";
  return out;
}

}  // namespace zq
