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
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "monitor/monitor_protocol.hpp"
#include "monitor/monitor_socket.hpp"
#include "run_tool.hpp"
#include "support/child_processes.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "web/web_folder.hpp"

namespace {

using tooltest::RunProgram;
using tooltest::RunTool;

const std::string kCheck = ZQ_SOURCE_DIR "/tests/tools/web_check.py";
const std::string kReference = ZQ_SOURCE_DIR "/tests/tools/fixtures/web/top_ten.png";
const char* kHostile = "<script>alert('x')</script> & \"Q\"";

// A month's list as the door keeps it: CP437 names, box characters and shades
// in one, markup in another, the empty places as a new list has them.
zq::WebBoard FixtureBoard() {
  zq::WebBoard board{"Caf\x82 BBS", "ZQ TRIVIA ", {2026, 3, 21, 14, 5, 9, 0}, {}, {}, {}};
  board.topTen = {{{120, "John Q. Public III"},
                   {95, kHostile},
                   {90, "\xC9\xCD\xBB Box \xB0\xB1\xB2"},
                   {40, "Mary-Jane O'Neil"},
                   {-5, "M\x81ller"}}};
  for (size_t i = 5; i < board.topTen.size(); ++i) board.topTen[i] = {0, "NO NAME"};
  return board;
}

struct WebFolder : ::testing::Test {
  hwtest::TempDir dir;
  void SetUp() override {
    zq::WebBoard board = FixtureBoard();
    board.nodes = std::vector<zq::WebNode>{{2, kHostile, 7}};
    zq::WriteWebFolder(dir.Path(), board);
    dir.Write("nodes.json", zq::NodesJson(*board.nodes, board.made));
  }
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
  EXPECT_EQ(doc["entries"][1]["name"], kHostile);
  EXPECT_EQ(doc["entries"][2]["name"], "╔═╗ Box ░▒▓");
  EXPECT_EQ(doc["entries"][4]["score"], -5);

  // The validator does reject what breaks the schema.
  nlohmann::json broken = doc;
  broken["entries"].erase(9);
  broken["entries"][0]["score"] = "120";
  dir.Write("broken.json", broken.dump());
  const auto run = RunProgram(
      "/usr/bin/python3",
      {kCheck, "schema", ZQ_SOURCE_DIR "/docs/web/top10.schema.json", dir.File("broken.json")});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
}

TEST_F(WebFolder, TidyFindsNothingToSay) {
  const auto run = RunProgram("tidy", {"-e", "-q", dir.File("index.html")});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
}

TEST_F(WebFolder, TheBrowserShowsNamesAsTextNeverAsMarkup) {
  const auto run = Chromium({"--dump-dom"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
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
  ASSERT_TRUE(std::filesystem::exists(dir.File(zq::kWebFontFile)));
  const std::string shot = dir.File("shot.png");
  const auto run = Chromium({"--screenshot=" + shot});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  if (std::getenv("HW_UPDATE_WEB_REFERENCE") != nullptr) {
    std::filesystem::copy_file(shot, kReference, std::filesystem::copy_options::overwrite_existing);
  }
  const auto diff = RunProgram("/usr/bin/python3", {kCheck, "png-diff", shot, kReference});
  ASSERT_EQ(diff.exitCode, 0) << diff.err;
  EXPECT_LT(std::stod(diff.out), 0.005) << diff.out << "(HW_UPDATE_WEB_REFERENCE=1 remakes it)";
}

void WriteTopTenFile(const hwtest::TempDir& dir) {
  std::string list = "ZQKWZ1.BLT\r\n 120 ,John Doe\r\n";
  for (int i = 0; i < 9; ++i) list += "0,NO NAME\r\n";
  dir.Write("ZQKWZ1.BUL", list);
}

// nodes.json lies in the web server's folder, where others may write: whatever
// it holds, the page is still written, with the entries that are whole.
TEST(WebNodesFile, AFileOfAnyShapeKeepsOnlyWholeEntries) {
  const std::string kWhole = R"({"node": 3, "caller": "ANN", "minutes_in_door": 4})";
  const std::vector<zq::WebNode> kAnn = {{3, "ANN", 4}};
  const struct {
    std::string text;
    std::optional<std::vector<zq::WebNode>> nodes;
  } kCases[] = {
      {R"({"format": "zqtrivia-nodes"})", std::nullopt},
      {R"({"format": "zqtrivia-nodes", "nodes": {}})", std::nullopt},
      {R"({"format": 7, "nodes": []})", std::nullopt},
      {R"({"format": "zqtrivia-nodes", "nodes": [{}, [], 5, )" + kWhole + "]}", kAnn},
      {R"({"format": "zqtrivia-nodes", "nodes": [{"caller": "X"}, {"node": 1}, )" + kWhole + "]}",
       kAnn},
      {R"({"format": "zqtrivia-nodes", "nodes": [{"node": 1, "caller": "X",
           "minutes_in_door": "many"}, )" + kWhole + "]}",
       std::vector<zq::WebNode>{{1, "X", 0}, {3, "ANN", 4}}},
      {R"({"format": "zqtrivia-nodes", "nodes": [{"node": 1e300, "caller": "X"},
           {"node": 99999999999, "caller": "Y"}, )" + kWhole + "]}",
       kAnn},
  };
  for (const auto& c : kCases) {
    hwtest::TempDir dir;
    dir.Write("nodes.json", c.text);
    std::optional<std::vector<zq::WebNode>> nodes;
    EXPECT_NO_THROW(nodes = zq::ReadWebNodes(dir.File("nodes.json"))) << c.text;
    EXPECT_EQ(nodes, c.nodes) << c.text;
    EXPECT_NO_THROW(zq::WriteWebFolder(dir.Path(), FixtureBoard())) << c.text;
  }
}

TEST(WebTool, WritesTheFolderFromTheDoorsTopTen) {
  hwtest::TempDir dir;
  std::filesystem::create_directory(dir.File("site"));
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

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"web"}, {"web", "a", "b"}, {"web", "a", "--board"}, {"web", "a", "--all"}}) {
    EXPECT_EQ(RunTool(args).exitCode, 2) << args.back();
  }
  const auto unwritable = RunTool({"web", "ZQKWZ1.BUL/site"});
  EXPECT_EQ(unwritable.exitCode, 2);
  EXPECT_NE(unwritable.err.find("ZQKWZ1.BUL/site"), std::string::npos) << unwritable.err;
}

// A stand-in door on node 3's monitor socket: it answers every monitor with
// its hello and status, as a running door does.
class FakeNode {
 public:
  explicit FakeNode(const std::string& folder) {
    std::string why;
    fd_ = hw::ListenForMonitors(folder, 3, &why);
    EXPECT_GE(fd_, 0) << why;
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeNode() { Stop(); }
  void Stop() {
    if (fd_ < 0) return;
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
    fd_ = -1;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      const int flags = fcntl(c, F_GETFL);
      fcntl(c, F_SETFL, flags & ~O_NONBLOCK);
      char hello[16];
      if (recv(c, hello, sizeof hello, 0) > 0) {
        const std::string reply =
            hw::EncodeHello() + hw::EncodeStatus({3, "JANE \xC9\xCD\xBB", 40, "local", 5});
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        recv(c, hello, sizeof hello, 0);  // the monitor's bye
      }
      close(c);
    }
  }
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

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
  auto node = std::make_unique<FakeNode>(dir.File("monitor"));
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) dup2(null, fd);
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  EXPECT_TRUE(WaitForFile(dir, "site/nodes.json", "\"caller\": \"JANE ╔═╗\""))
      << (std::filesystem::exists(dir.File("site/nodes.json")) ? dir.Read("site/nodes.json") : "");
  EXPECT_TRUE(WaitForFile(dir, "site/index.html", "<td>3</td><td>JANE ╔═╗</td><td>5 min</td>"));
  node->Stop();
  std::filesystem::remove(hw::MonitorSocketPath(dir.File("monitor"), 3));
  EXPECT_TRUE(WaitForFile(dir, "site/nodes.json", "\"nodes\": []"));
  EXPECT_TRUE(WaitForFile(dir, "site/index.html", "Nobody is playing right now."));
  kill(pid, SIGTERM);
  EXPECT_EQ(hwtest::WaitForChild(pid, std::chrono::seconds(10)), 0);
}

}  // namespace
