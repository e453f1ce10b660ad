// The web page and its JSON as a browser, tidy and a JSON Schema validator see
// them (Debian's chromium, tidy and python3-jsonschema), and zqtool web.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "league/board.hpp"
#include "league/league_format.hpp"
#include "league/signature.hpp"
#include "monitor/monitor_protocol.hpp"
#include "monitor/monitor_socket.hpp"
#include "monitor/node_protocol.hpp"
#include "run_tool.hpp"
#include "support/child_processes.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "web/web_folder.hpp"

namespace {

using tooltest::RunProgram;
using tooltest::RunTool;

// ZQ_SOURCE_DIR has to be a string literal, as it is joined to the path by literal concatenation.
// The script is run in two modes here: "schema" exits 0 or 1 for a valid or a broken file, and
// "png-diff" prints a number.
const std::string kCheck = ZQ_SOURCE_DIR "/tests/tools/web_check.py";
const std::string kReference = ZQ_SOURCE_DIR "/tests/tools/fixtures/web/top_ten.png";
// Holds each character that HtmlText escapes: both angle brackets, the ampersand and both kinds of
// quote. It is plain ASCII, so its bytes are the same in CP437 and UTF-8 and tests can compare it
// with JSON values directly.
const char* kHostile = "<script>alert('x')</script> & \"Q\"";

// A month's list as the door keeps it: CP437 names, box characters and shades
// in one, markup in another, the empty places as a new list has them.
zq::WebBoard FixtureBoard() {
  // Names are CP437 bytes: \x82 is é and \x81 is ü. The fixed time is what the tests look for
  // later as "2026-03", "March 2026" and "2026-03-21T14:05:09". The nodes stay unset, so a test
  // that wants callers on the page has to add them.
  zq::WebBoard board{"Caf\x82 BBS", "ZQ TRIVIA ", {2026, 3, 21, 14, 5, 9, 0}, {}, {}, {}};
  board.topTen = {{{120, "John Q. Public III"},
                   {95, kHostile},
                   {90, "\xC9\xCD\xBB Box \xB0\xB1\xB2"},
                   {40, "Mary-Jane O'Neil"},
                   {-5, "M\x81ller"}}};
  // The list above fills places 1 to 5, so filling starts at index 5. A changed number of named
  // players needs a changed start here.
  for (size_t i = 5; i < board.topTen.size(); ++i) board.topTen[i] = {0, "NO NAME"};
  return board;
}

struct WebFolder : ::testing::Test {
  hwtest::TempDir dir;
  void SetUp() override {
    // The page is written with a null standings check and with its caller taken from board.nodes.
    // nodes.json is added only after that, from the same nodes and time, so the page and the JSON
    // describe one state.
    zq::WebBoard board = FixtureBoard();
    board.nodes = std::vector<zq::WebNode>{{.node = 2, .caller = kHostile, .minutesInDoor = 7}};
    zq::WriteWebFolder(dir.Path(), board, nullptr);
    dir.Write("nodes.json", zq::NodesJson(*board.nodes, board.made));
  }
  // Runs the browser on the folder's index.html with the options in what, such as --dump-dom. It
  // goes through timeout, which ends a hanging browser after 120 seconds with a nonzero exit code,
  // so the callers' exit code check fails. The profile lies in the test's own folder, and the
  // fixed window size, scale and hidden scrollbars keep screenshots comparable.
  tooltest::ToolRun Chromium(const std::vector<std::string>& what) {
    std::vector<std::string> args = {"120",
                                     "chromium",
                                     "--headless",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + dir.File("profile"),
                                     "--hide-scrollbars",
                                     "--force-device-scale-factor=1",
                                     "--window-size=800,640"};
    // Chromium refuses to start as root with its sandbox on, which is the usual case in a
    // container.
    if (geteuid() == 0) args.push_back("--no-sandbox");
    args.insert(args.end(), what.begin(), what.end());
    args.push_back("file://" + dir.File("index.html"));
    return RunProgram("timeout", args);
  }
};

TEST(WebText, MarkupAndCp437BecomeEscapedUnicode) {
  struct Case {
    const char* cp437;
    const char* html;
  };
  // The input is text and never markup already escaped, so "&amp;" has to come out as "&amp;amp;"
  // to be shown as typed. The box characters and shades show the other half of the work: one CP437
  // byte becomes a UTF-8 sequence of several bytes.
  const Case cases[] = {
      {"<script>", "&lt;script&gt;"},
      {"Tom & \"Jerry\" 'n'", "Tom &amp; &quot;Jerry&quot; &#39;n&#39;"},
      {"\xC9\xCD\xBB\xBA\xC8\xBC", "╔═╗║╚╝"},
      {"\xB0\xB1\xB2\xDB M\x81ller \x82", "░▒▓█ Müller é"},
      {"&amp;", "&amp;amp;"},
  };
  for (const Case& c : cases) EXPECT_EQ(zq::HtmlText(c.cp437), c.html) << c.cp437;
}

TEST_F(WebFolder, JsonFilesFollowTheSchemaAndTheList) {
  for (const char* kind : {"top10", "nodes"}) {
    const auto run = RunProgram(
        "/usr/bin/python3",
        {kCheck, "schema", ZQ_SOURCE_DIR "/docs/web/" + std::string(kind) + ".schema.json",
         dir.File(std::string(kind) + ".json")});
    EXPECT_EQ(run.exitCode, 0) << kind << ": " << run.out << run.err;
  }
  const auto doc = nlohmann::json::parse(dir.Read("top10.json"));
  EXPECT_EQ(doc["board"], "Café BBS");
  EXPECT_EQ(doc["month"], "2026-03");
  EXPECT_EQ(doc["made"], "2026-03-21T14:05:09");
  ASSERT_EQ(doc["entries"].size(), 10u);
  // JSON carries the name as it is. HTML escaping belongs to the page alone, and a reader of
  // top10.json would otherwise show "&lt;" to people.
  EXPECT_EQ(doc["entries"][1]["name"], kHostile);
  EXPECT_EQ(doc["entries"][2]["name"], "╔═╗ Box ░▒▓");
  EXPECT_EQ(doc["entries"][4]["score"], -5);

  // The validator does reject what breaks the schema.
  nlohmann::json broken = doc;
  // Two breaks at once: nine entries where the list has ten, and a score that is a string. Without
  // this half, a checker that accepts everything would let the test above pass.
  broken["entries"].erase(9);
  broken["entries"][0]["score"] = "120";
  dir.Write("broken.json", broken.dump());
  const auto run = RunProgram(
      "/usr/bin/python3",
      {kCheck, "schema", ZQ_SOURCE_DIR "/docs/web/top10.schema.json", dir.File("broken.json")});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
}

TEST_F(WebFolder, TidyFindsNothingToSay) {
  // Also the list with what the callers are doing, where only some doors say.
  zq::WebBoard doing = FixtureBoard();
  doing.nodes = std::vector<zq::WebNode>{
      {.node = 2, .caller = "ANN", .minutesInDoor = 7},
      {.node = 4, .caller = "BO", .minutesInDoor = 1, .activity = "duel", .score = 15}};
  // index.html from SetUp has a caller without an activity. This page mixes one caller without and
  // one with, which gives table rows that need cells for values only some nodes have.
  dir.Write("doing.html", zq::IndexHtml(doing));
  for (const char* page : {"index.html", "doing.html"}) {
    const auto run = RunProgram("tidy", {"-e", "-q", dir.File(page)});
    EXPECT_EQ(run.exitCode, 0) << page << ": " << run.out << run.err;
    // tidy exits with 1 for warnings and 2 for errors, and writes its messages to stderr. The
    // empty stderr also catches remarks that leave the exit code at 0.
    EXPECT_EQ(run.err, "") << page;
  }
}

TEST_F(WebFolder, TheBrowserShowsNamesAsTextNeverAsMarkup) {
  const auto run = Chromium({"--dump-dom"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // This is the document written out again after parsing, not the file's bytes. In text the
  // browser escapes only the angle brackets and the ampersand, so the quotes that the file holds
  // as &#39; and &quot; appear here as plain characters.
  const std::string& dom = run.out;
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  EXPECT_NE(dom.find("<h1>Café BBS</h1>"), std::string::npos) << dom;
  const char* shown[] = {
      "<td class=\"name\">John Q. Public III</td><td class=\"score\">120</td>",
      "<td class=\"name\">&lt;script&gt;alert('x')&lt;/script&gt; &amp; \"Q\"</td>",
      "<td class=\"name\">╔═╗ Box ░▒▓</td><td class=\"score\">90</td>",
      "<td class=\"name\">Müller</td><td class=\"score\">-5</td>",
      "<td class=\"place\">10.</td><td class=\"name\">NO NAME</td>",
      "<td>2</td><td>&lt;script&gt;alert('x')&lt;/script&gt; &amp; \"Q\"</td><td>7 min</td>",
      "March 2026",
      "═══════════════════════════════════════════════════════════════════════════════</p>",
  };
  for (const char* text : shown) EXPECT_NE(dom.find(text), std::string::npos) << text;
}

// The page as pixels, against a picture made from the same fixture: the PC
// font's glyphs, the bulletin's colours and columns. A few pixels may differ
// between browser builds; a changed layout moves many.
TEST_F(WebFolder, TheScreenshotMatchesTheReference) {
  // A page without its font file would still be drawn, in some fallback font, and the failure
  // would then look like a changed layout.
  ASSERT_TRUE(std::filesystem::exists(dir.File(zq::kWebFontFile)));
  const std::string shot = dir.File("shot.png");
  const auto run = Chromium({"--screenshot=" + shot});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Being set is enough, whatever the value. The new picture replaces the reference before the
  // comparison, so such a run compares the screenshot with itself and passes.
  if (std::getenv("HW_UPDATE_WEB_REFERENCE") != nullptr) {
    std::filesystem::copy_file(shot, kReference, std::filesystem::copy_options::overwrite_existing);
  }
  const auto diff = RunProgram("/usr/bin/python3", {kCheck, "png-diff", shot, kReference});
  ASSERT_EQ(diff.exitCode, 0) << diff.err;
  // std::stod throws on text that does not start with a number, so the exit code has to be
  // asserted first.
  EXPECT_LT(std::stod(diff.out), 0.005) << diff.out << "(HW_UPDATE_WEB_REFERENCE=1 remakes it)";
}

// A board that joined a league (LEAGUE.CFG naming its league folder, the
// folder's league.conf) and the hub's standings tossed into it, as zqtool's
// league commands leave them: a hostile name on another board, flagged, and a
// player of this board with CP437 box characters.
struct LeagueFiles {
  // Only a reference is kept, so the TempDir has to outlive this object. In LeagueOnThePage it
  // does: dir belongs to the base class and is destroyed after the derived class's files.
  const hwtest::TempDir& dir;
  // A new pair for each object. The public half goes into the board's settings and the secret half
  // seals the standings, so a file sealed by one LeagueFiles does not verify against the settings
  // of another.
  league::KeyPair hub = league::NewKeyPair();
  league::Standings standings = MakeStandings();
  // Built row by row: GCC 12 at -O3 takes the nested braces of one aggregate
  // for strings used uninitialised.
  static league::Standings MakeStandings() {
    league::Standings s;
    s.league = "ZQ-TEST";
    s.season = "2026-12";
    s.seq = 3;
    s.made = 1798000000;
    s.boards.push_back({"99:1/101@zqnet", 4, 1798000000, {}});
    const auto row = [&s](int rank, const char* board, const char* name, int64_t points,
                          int64_t answered, int64_t rounds, std::vector<std::string> flags) {
      league::StandingRow r;
      r.rank = rank;
      r.board = board;
      r.total.name = name;
      r.total.points = points;
      r.total.answered = answered;
      r.total.rounds = rounds;
      r.flags = std::move(flags);
      s.players.push_back(std::move(r));
    };
    // These names are UTF-8, unlike the CP437 names of the top ten. 99:1/101 is the address the
    // constructor gives to this board, so the second row is the board's own player and the other
    // two come from elsewhere.
    row(1, "99:1/102@zqnet", kHostile, 120, 12, 3, {"points-over-answered"});
    row(2, "99:1/101@zqnet", "JANE ╔═╗", 90, 9, 2, {});
    row(3, "99:1/103@zqnet", "Müller", 40, 4, 1, {});
    s.playersTotal = 3;
    return s;
  }
  // Builds the chain that is followed from the board to its standings: LEAGUE.CFG names the folder
  // lg, its settings name the league and the hub's public key, and lg/league.json holds the sealed
  // standings. The members above are initialised before this body runs, so hub and standings are
  // ready for Sealed.
  explicit LeagueFiles(const hwtest::TempDir& d) : dir(d) {
    std::filesystem::create_directory(dir.File("lg"));
    league::BoardSettings s;
    s.league = "ZQ-TEST";
    s.address = "99:1/101@zqnet";
    s.hub = "99:1/100@zqnet";
    s.hubKey = hub.publicHex;
    s.filebox = dir.File("lg/obox");
    s.inbound = dir.File("lg/in");
    league::SaveBoardSettings(dir.File("lg"), s);
    dir.Write("LEAGUE.CFG", dir.File("lg") + "\r\n");
    Toss(Sealed(league::ToJson(standings)));
  }
  // Signs with the hub's secret key under the address stored as s.hub. A payload of any content
  // therefore gets a valid signature, which lets a test vary the content and keep the signature
  // good.
  std::string Sealed(const nlohmann::json& payload) const {
    return league::Seal(league::kStandingsKind, "99:1/100@zqnet", payload, hub.secretHex);
  }
  // Replaces the tossed file with any bytes, sealed or not. This is lg/league.json, the input. The
  // league.json beside index.html is the copy published from it.
  void Toss(const std::string& bytes) const { dir.Write("lg/league.json", bytes); }
};

struct LeagueOnThePage : WebFolder {
  std::unique_ptr<LeagueFiles> files;
  void SetUp() override {
    // The base class writes the folder before any league is joined. The second WriteWebFolder,
    // after LeagueFiles has put LEAGUE.CFG in place, is the one that brings the league in.
    WebFolder::SetUp();
    files = std::make_unique<LeagueFiles>(dir);
    zq::WriteWebFolder(dir.Path(), FixtureBoard(), league::StandingsHold);
  }
};

TEST_F(LeagueOnThePage, TheBrowserShowsTheStandingsAsText) {
  const auto run = Chromium({"--dump-dom"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& dom = run.out;
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  // The last cell depends on the row: "flagged" for a row with any flags, "this board" for the
  // board's own player, and empty for the third row, which is neither. Cyan and green alternate,
  // and a flagged row gets its class in addition.
  const char* shown[] = {
      "<h2>League ZQ-TEST, season 2026-12</h2>",
      "<tr class=\"cyan flagged\"><td>1.</td><td>&lt;script&gt;alert('x')&lt;/script&gt; &amp; "
      "\"Q\"</td><td>99:1/102@zqnet</td><td>120</td><td>flagged</td></tr>",
      "<tr class=\"green\"><td>2.</td><td>JANE ╔═╗</td><td>99:1/101@zqnet</td><td>90</td>"
      "<td>this board</td></tr>",
      "<tr class=\"cyan\"><td>3.</td><td>Müller</td><td>99:1/103@zqnet</td><td>40</td><td></td>",
  };
  for (const char* text : shown) EXPECT_NE(dom.find(text), std::string::npos) << text << dom;
  const auto tidy = RunProgram("tidy", {"-e", "-q", dir.File("index.html")});
  EXPECT_EQ(tidy.exitCode, 0) << tidy.out << tidy.err;
}

TEST_F(LeagueOnThePage, LeagueJsonFollowsItsSchema) {
  const std::string schema = ZQ_SOURCE_DIR "/docs/web/league.schema.json";
  const auto run =
      RunProgram("/usr/bin/python3", {kCheck, "schema", schema, dir.File("league.json")});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  nlohmann::json doc = nlohmann::json::parse(dir.Read("league.json"));
  // Here "board" is the league address, not the BBS name that top10.json has under the same key.
  // The list of flags in a standings row becomes a plain true.
  EXPECT_EQ(doc["board"], "99:1/101@zqnet");
  ASSERT_EQ(doc["players"].size(), 3u);
  EXPECT_EQ(doc["players"][0]["name"], kHostile);
  EXPECT_EQ(doc["players"][0]["flagged"], true);
  EXPECT_EQ(doc["players"][1]["name"], "JANE ╔═╗");
  EXPECT_EQ(doc["players"][1]["this_board"], true);

  // Month 13 has the right shape but is out of range, and the points become a string.
  doc["season"] = "2026-13";
  doc["players"][0]["points"] = "120";
  dir.Write("broken.json", doc.dump());
  const auto broken =
      RunProgram("/usr/bin/python3", {kCheck, "schema", schema, dir.File("broken.json")});
  EXPECT_EQ(broken.exitCode, 1) << broken.out << broken.err;
}

// The standings came over the network: a file that is not the hub's whole,
// signed standings of this league leaves the page as it is without a league.
TEST(WebLeagueFile, OnlyTheHubsSignedStandingsOfThisLeagueAreShown) {
  hwtest::TempDir dir;
  const LeagueFiles files(dir);
  const std::string whole = dir.Read("lg/league.json");
  // A copy with another league name. Sealed with the right hub's key it has a good signature, so
  // only the comparison of league names can turn it down, and that has to work without a check
  // function too.
  league::Standings other = files.standings;
  other.league = "OTHER";
  std::string tampered = whole;
  // 920 is as long as 120, so the file stays well-formed JSON and only the signature fails to
  // match. replace throws if "120" is not found, so the points have to be readable in the sealed
  // file.
  tampered.replace(tampered.find("120"), 3, "920");
  nlohmann::json badRows = league::ToJson(files.standings);
  // The first row gets a string as its rank, the third a number far beyond 64 bits. Only the
  // second row is left, hence the expected count of 1 for this case.
  badRows["players"][0]["rank"] = "1";
  badRows["players"][2]["points"] = 1e300;
  const struct {
    const char* what;
    std::string bytes;
    // A null check skips the signature, which leaves the reader's own tests of size, shape and
    // league to decide. In the case over 1 MiB the file is good standings after 2 MiB of spaces,
    // which JSON allows, so the size alone turns it down.
    zq::StandingsCheck check;
    size_t rows;  // 0: no league section
  } kCases[] = {
      {"whole", whole, league::StandingsHold, 3},
      {"points changed after signing", tampered, league::StandingsHold, 0},
      {"signed by another key",
       league::Seal(league::kStandingsKind, "99:1/100@zqnet", league::ToJson(files.standings),
                    league::NewKeyPair().secretHex),
       league::StandingsHold, 0},
      {"another league's", files.Sealed(league::ToJson(other)), league::StandingsHold, 0},
      {"another league's, unchecked", files.Sealed(league::ToJson(other)), nullptr, 0},
      {"not JSON", "{\"zqleague\": 1,", nullptr, 0},
      {"over 1 MiB", std::string(2 << 20, ' ') + whole, nullptr, 0},
      {"rows of the wrong types, unchecked", files.Sealed(badRows), nullptr, 1},
      {"the envelope's payload an object", R"({"zqleague":1,"kind":"standings","payload":{}})",
       nullptr, 0},
  };
  for (const auto& c : kCases) {
    files.Toss(c.bytes);
    // Clears the page's copy from the case before, so that its presence at the end of the pass is
    // the work of this case. Removing a file that is not there is no error.
    std::filesystem::remove(dir.File("league.json"));
    // Declared outside the macro, because EXPECT_NO_THROW runs its statement in a block of its
    // own.
    std::optional<zq::WebLeague> shown;
    EXPECT_NO_THROW(shown = zq::ReadJoinedLeague(c.check)) << c.what;
    EXPECT_EQ(shown ? shown->rows.size() : 0, c.rows) << c.what;
    EXPECT_NO_THROW(zq::WriteWebFolder(dir.Path(), FixtureBoard(), c.check)) << c.what;
    EXPECT_EQ(dir.Read("index.html").find("class=\"league\"") != std::string::npos, c.rows > 0)
        << c.what;
    // Page and JSON have to agree: a league with rows gives both the section and the file, and no
    // league gives neither.
    EXPECT_EQ(std::filesystem::exists(dir.File("league.json")), c.rows > 0) << c.what;
  }
}

// Without a league joined (no LEAGUE.CFG, or one naming no folder) the page is
// the page without a league, byte for byte, and no league.json is written.
TEST(WebLeagueFile, NoLeagueJoinedLeavesThePageAsItWas) {
  // An empty string stands for no LEAGUE.CFG at all, "\r\n" for a file whose line names nothing,
  // and the last for a folder that does not exist.
  for (const char* link : {"", "\r\n", "/nonexistent/league\r\n"}) {
    hwtest::TempDir dir;
    if (*link != '\0') dir.Write("LEAGUE.CFG", link);
    zq::WriteWebFolder(dir.Path(), FixtureBoard(), league::StandingsHold);
    zq::WebBoard board = FixtureBoard();
    // IndexHtml of the bare fixture is the expected text. Comparing whole pages also finds a stray
    // heading or blank line, which a search for the league section would miss.
    EXPECT_EQ(dir.Read("index.html"), zq::IndexHtml(board)) << link;
    EXPECT_FALSE(std::filesystem::exists(dir.File("league.json"))) << link;
  }
}

// One real score and nine empty places make the ten entries. The spaces around 120 are part of the
// test: the page has to show the number without them.
void WriteTopTenFile(const hwtest::TempDir& dir) {
  std::string list = "ZQKWZ1.BLT\r\n 120 ,John Doe\r\n";
  for (int i = 0; i < 9; ++i) list += "0,NO NAME\r\n";
  dir.Write("ZQKWZ1.BUL", list);
}

// nodes.json lies in the web server's folder, where others may write: whatever
// it holds, the page is still written, with the entries that are whole.
TEST(WebNodesFile, AFileOfAnyShapeKeepsOnlyWholeEntries) {
  const std::string kWhole = R"({"node": 3, "caller": "ANN", "minutes_in_door": 4})";
  const std::vector<zq::WebNode> kAnn = {{.node = 3, .caller = "ANN", .minutesInDoor = 4}};
  const struct {
    std::string text;
    // nullopt means that the text is no usable list at all: cut off, with nodes as an object, or
    // with a format of the wrong type. In a usable list an entry without a node or caller, or with
    // a node number too large for an int, is dropped. A wrong type in another field only costs
    // details: minutes of "many" fall back to the default, and an activity of 1 takes its question
    // along.
    std::optional<std::vector<zq::WebNode>> nodes;
  } kCases[] = {
      {R"({"format": "zqtrivia-nodes"})", std::nullopt},
      {R"({"format": "zqtrivia-nodes", "nodes": {}})", std::nullopt},
      {R"({"format": 7, "nodes": []})", std::nullopt},
      {R"({"format": "zqtrivia-nodes", "nodes": [{}, [], 5, )" + kWhole + "]}", kAnn},
      {R"({"format": "zqtrivia-nodes", "nodes": [{"caller": "X"}, {"node": 1}, )" + kWhole + "]}",
       kAnn},
      {R"({"format": "zqtrivia-nodes", "nodes": [{"node": 1, "caller": "X",
           "minutes_in_door": "many"}, )" +
           kWhole + "]}",
       std::vector<zq::WebNode>{{.node = 1, .caller = "X"}, kAnn[0]}},
      {R"({"format": "zqtrivia-nodes", "nodes": [{"node": 4, "caller": "BO", "minutes_in_door": 2,
           "activity": "round", "question": 7, "score": -30}, {"node": 5, "caller": "CY",
           "activity": 1, "question": 3}]})",
       std::vector<zq::WebNode>{{.node = 4,
                                 .caller = "BO",
                                 .minutesInDoor = 2,
                                 .activity = "round",
                                 .question = 7,
                                 .score = -30},
                                {.node = 5, .caller = "CY"}}},
      {R"({"format": "zqtrivia-nodes", "nodes": [{"node": 1e300, "caller": "X"},
           {"node": 99999999999, "caller": "Y"}, )" +
           kWhole + "]}",
       kAnn},
  };
  for (const auto& c : kCases) {
    hwtest::TempDir dir;
    dir.Write("nodes.json", c.text);
    std::optional<std::vector<zq::WebNode>> nodes;
    EXPECT_NO_THROW(nodes = zq::ReadWebNodes(dir.File("nodes.json"))) << c.text;
    EXPECT_EQ(nodes, c.nodes) << c.text;
    // The same broken file is still in the folder, so writing the page has to cope with it too.
    EXPECT_NO_THROW(zq::WriteWebFolder(dir.Path(), FixtureBoard(), nullptr)) << c.text;
  }
}

TEST(WebTool, WritesTheFolderFromTheDoorsTopTen) {
  hwtest::TempDir dir;
  std::filesystem::create_directory(dir.File("site"));
  // The site folder is made first, so that the missing top ten list is the only thing wrong in
  // this run.
  const auto missing = RunTool({"web", "site"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("ZQKWZ1.BUL"), std::string::npos) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("ZQKWZ1.BUL")));  // the door's to make

  WriteTopTenFile(dir);
  const auto run = RunTool({"web", "site", "--board", "Café BBS"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(dir.Read("site/index.html").find("John Doe</td><td class=\"score\">120"),
            std::string::npos);
  // Without --board the name already published stays.
  ASSERT_EQ(RunTool({"web", "site"}).exitCode, 0);
  EXPECT_EQ(nlohmann::json::parse(dir.Read("site/top10.json"))["board"], "Café BBS");

  // In turn: no folder, two folders, --board without its value, and an unknown option.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"web"}, {"web", "a", "b"}, {"web", "a", "--board"}, {"web", "a", "--all"}}) {
    EXPECT_EQ(RunTool(args).exitCode, 2) << args.back();
  }
  // The folder is the sysop's to make; one that is not there is named as a folder.
  for (const std::string folder : {"ZQKWZ1.BUL/site", "nowhere"}) {
    // The first path runs through a regular file, the second names nothing. The line end in the
    // expected text makes sure that the folder's name is printed whole and last.
    const auto unwritable = RunTool({"web", folder});
    EXPECT_EQ(unwritable.exitCode, 2);
    EXPECT_NE(unwritable.err.find(": no such folder " + folder + "\n"), std::string::npos)
        << unwritable.err;
  }
}

TEST(WebTool, ShowsTheJoinedLeagueOnlyAsTheHubSignedIt) {
  hwtest::TempDir dir;
  WriteTopTenFile(dir);
  const LeagueFiles files(dir);
  std::filesystem::create_directory(dir.File("site"));
  ASSERT_EQ(RunTool({"web", "site"}).exitCode, 0);
  EXPECT_NE(dir.Read("site/index.html").find("<td>JANE ╔═╗</td><td>99:1/101@zqnet</td><td>90</td>"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.File("site/league.json")));

  // The first run has already published the league. After the name is changed under the old
  // signature, the next run has to take the section out of the page again.
  std::string tampered = dir.Read("lg/league.json");
  tampered.replace(tampered.find("JANE"), 4, "JOHN");
  files.Toss(tampered);
  ASSERT_EQ(RunTool({"web", "site"}).exitCode, 0);
  EXPECT_EQ(dir.Read("site/index.html").find("class=\"league\""), std::string::npos);
}

// A stand-in door on one of node 3's sockets: every connection is handed to
// answer, as a running door answers it.
class StandIn {
 public:
  // Takes over fd, which Stop closes. The thread starts in the body and not in the initialiser
  // list, because fd_, answer_ and stop_ have to be ready before Serve reads them.
  StandIn(int fd, std::function<void(int)> answer) : fd_(fd), answer_(std::move(answer)) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~StandIn() { Stop(); }
  void Stop() {
    // Makes a second call harmless: the watch test calls Stop itself, and the destructor calls it
    // again.
    if (fd_ < 0) return;
    stop_ = true;
    // Wakes a poll that is waiting. The join comes before the close, so that Serve cannot use a
    // descriptor number that is closed or already given to something else.
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
    fd_ = -1;
  }

 private:
  // Serves one connection at a time, and the next caller waits until answer_ returns. The 100 ms
  // limit on poll lets the loop look at stop_ regularly even when nobody connects.
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      const int flags = fcntl(c, F_GETFL);
      // The answers wait in recv, so the connection has to be a blocking one. They must not close
      // it: that is done here after they return.
      fcntl(c, F_SETFL, flags & ~O_NONBLOCK);
      answer_(c);
      close(c);
    }
  }
  int fd_ = -1;
  std::function<void(int)> answer_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The monitor socket answers every monitor with its hello and status.
std::unique_ptr<StandIn> FakeMonitor(const std::string& folder) {
  std::string why;
  const int fd = hw::ListenForMonitors(folder, 3, &why);
  EXPECT_GE(fd, 0) << why;
  return std::make_unique<StandIn>(fd, [](int c) {
    char hello[16];
    // Nothing is sent until the monitor has spoken. The name goes out in CP437, and the 5 at the
    // end of the status is what the page shows as "5 min".
    if (recv(c, hello, sizeof hello, 0) <= 0) return;
    const std::string reply =
        hw::EncodeHello() + hw::EncodeStatus({3, "JANE \xC9\xCD\xBB", 40, "local", 5});
    // MSG_NOSIGNAL turns a write to a closed connection into an error. Otherwise SIGPIPE would end
    // the whole test program.
    send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    recv(c, hello, sizeof hello, 0);  // the monitor's bye
  });
}

// The live-node socket answers WHO with what the caller is doing now.
struct FakePeer {
  std::mutex lock;
  hw::NodePresence presence{.node = 3, .caller = "JANE"};
  // Declared last, so it is destroyed first: its thread has ended before the presence and the
  // mutex that it uses are gone.
  std::unique_ptr<StandIn> socket;
  explicit FakePeer(const std::string& folder) {
    std::string why;
    const int fd = hw::ListenForPeers(folder, 3, &why);
    EXPECT_GE(fd, 0) << why;
    socket = std::make_unique<StandIn>(fd, [this](int c) {
      char who[hw::kMaxNodePacket];
      // WHO is a packet of two bytes, the second of them 1. Anything else gets no reply, and the
      // connection is closed.
      if (recv(c, who, sizeof who, 0) != 2 || who[1] != 1) return;
      std::string reply;
      {
        // Held only while the reply is built, so an asker that is slow to read cannot block Set.
        std::lock_guard<std::mutex> hold(lock);
        reply = hw::EncodePresence(presence);
      }
      send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      recv(c, who, sizeof who, 0);  // the asker closes
    });
  }
  // All three values change under one lock, so that no reply pairs the new activity with the old
  // question or score.
  void Set(hw::NodeActivity activity, int question, int32_t score) {
    std::lock_guard<std::mutex> hold(lock);
    presence.activity = activity;
    presence.question = question;
    presence.score = score;
  }
};

// Looks up to 200 times, 50 ms apart, so it gives up after about 10 seconds. A file that does not
// exist yet counts as not ready.
bool WaitForFile(const hwtest::TempDir& dir, const std::string& name, const std::string& text) {
  for (int i = 0; i < 200; ++i) {
    if (std::filesystem::exists(dir.File(name)) && dir.Read(name).find(text) != std::string::npos) {
      return true;
    }
    usleep(50000);
  }
  return false;
}

TEST(WebTool, WatchListsTheDoorsThatStartAndEnd) {
  hwtest::TempDir dir;
  WriteTopTenFile(dir);
  std::filesystem::create_directory(dir.File("site"));
  std::vector<std::string> argv = {ZQ_BINARY_DIR "/zqtool", "web", "site", "--watch"};
  std::vector<std::string> env = hwtest::ChildEnvironment(
      {std::string("HATCHWORK_MONITOR_DIR=") + dir.File("monitor")}, {"HATCHWORK_"});
  std::vector<char*> argp = hwtest::ExecPointers(argv), envp = hwtest::ExecPointers(env);
  std::unique_ptr<StandIn> node = FakeMonitor(dir.File("monitor"));
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) dup2(null, fd);
    execve(argp[0], argp.data(), envp.data());
    // Reached only if execve fails. _exit leaves out the exit handlers and buffered output that
    // the child copied from the test program.
    _exit(127);
  }
  EXPECT_TRUE(WaitForFile(dir, "site/nodes.json", "\"caller\": \"JANE ╔═╗\""))
      << (std::filesystem::exists(dir.File("site/nodes.json")) ? dir.Read("site/nodes.json") : "");
  EXPECT_TRUE(
      WaitForFile(dir, "site/index.html", "<td>3</td><td>JANE ╔═╗</td><td>5 min</td></tr>"));
  // So far only the monitor socket answers, and it does not tell what the caller is doing.
  EXPECT_EQ(dir.Read("site/nodes.json").find("activity"), std::string::npos);

  // With the live nodes the door also says what its caller is doing, and the
  // files follow it from the menu into a round.
  auto peer = std::make_unique<FakePeer>(dir.File("monitor"));
  EXPECT_TRUE(WaitForFile(dir, "site/nodes.json", "\"activity\": \"menu\""))
      << dir.Read("site/nodes.json");
  peer->Set(hw::NodeActivity::kRound, 4, -20);
  // Once a door tells its activity, its row gets three more cells: activity, question and score.
  EXPECT_TRUE(WaitForFile(dir, "site/index.html",
                          "<td>3</td><td>JANE ╔═╗</td><td>5 min</td><td>round</td><td>4</td>"
                          "<td>-20</td></tr>"));
  const auto doc = nlohmann::json::parse(dir.Read("site/nodes.json"));
  EXPECT_EQ(doc["nodes"][0]["activity"], "round");
  EXPECT_EQ(doc["nodes"][0]["question"], 4);
  EXPECT_EQ(doc["nodes"][0]["score"], -20);
  const auto valid = RunProgram(
      "/usr/bin/python3",
      {kCheck, "schema", ZQ_SOURCE_DIR "/docs/web/nodes.schema.json", dir.File("site/nodes.json")});
  EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;

  peer.reset();
  node->Stop();
  // Closing a Unix socket leaves its file in the folder, so it is removed here as at a door's
  // exit.
  std::filesystem::remove(hw::MonitorSocketPath(dir.File("monitor"), 3));
  EXPECT_TRUE(WaitForFile(dir, "site/nodes.json", "\"nodes\": []"));
  EXPECT_TRUE(WaitForFile(dir, "site/index.html", "Nobody is playing right now."));
  // The watch runs until it is told to stop, and SIGTERM is its normal end: it has to exit with 0
  // within 10 seconds.
  kill(pid, SIGTERM);
  EXPECT_EQ(hwtest::WaitForChild(pid, std::chrono::seconds(10)), 0);
}

}  // namespace
