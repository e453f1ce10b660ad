// The league end to end on one machine: a hub and three boards as folders,
// Debian's binkd on loopback ports with session passwords, one board handing
// over by filebox and one by BSO flow file; real calls played on two boards,
// then send, polls, the hub's toss, polls, the boards' toss. Every program runs
// under a timeout; the hub's binkd is ended at the end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/host_launcher.hpp"
#include "support/temp_dir.hpp"
#include "support/text_lines.hpp"
#include "support/tmux_session.hpp"

namespace hwtest {
namespace {

namespace fs = std::filesystem;

const std::string kDoor = std::string(ZQ_BINARY_DIR) + "/zqtrivia";
const std::string kTool = std::string(ZQ_BINARY_DIR) + "/zqtool";
const std::string kBinkd = "/usr/sbin/binkd";
constexpr const char* kLeague = "zq-test-league";

int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

struct Board {
  std::string name;
  int node;
  std::string password;
  bool filebox;
  int port = 0;
};

class LeagueLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kBinkd.c_str(), X_OK) != 0) {
      GTEST_SKIP() << "binkd is not installed (apt-get install binkd): the league's mail test "
                      "needs Debian's binkd";
    }
    hubPort_ = FreePort();
    for (Board& b : boards_) b.port = FreePort();
    WriteHubConf();
    for (const Board& b : boards_) WriteBoardConf(b);
  }
  void TearDown() override {
    if (hubPid_ > 0) {
      kill(-hubPid_, SIGTERM);
      waitpid(hubPid_, nullptr, 0);
    }
  }

  std::string D(const std::string& name) const { return dir_.File(name); }

  std::string Common(const std::string& who, int node, int port) {
    const std::string d = D(who);
    for (const char* sub : {"outbound", "in-secure", "in-unsecure", "in-temp", "obox", "league"}) {
      fs::create_directories(d + "/" + sub);
    }
    return "domain zqnet " + d + "/outbound 99\naddress 99:1/" + std::to_string(node) +
           "@zqnet\nsysname \"" + who +
           "\"\nlocation \"loopback\"\nsysop \"sysop\"\nnodeinfo 115200,TCP,BINKP\n" +
           "listen 127.0.0.1:" + std::to_string(port) + "\nlog " + d + "/binkd.log\nloglevel 4\n" +
           "conlog 0\npid-file " + d + "/binkd.pid\ninbound " + d + "/in-secure\n" +
           "inbound-nonsecure " + d + "/in-unsecure\ntemp-inbound " + d + "/in-temp\n";
  }
  void WriteHubConf() {
    std::string conf = Common("hub", 100, hubPort_) + "skip unsecure !0 *.zq?\n" + "exec \"" +
                       kTool + " league hub queue --dir " + D("hub/league") +
                       " *F *A0 *P\" *.zqs\n";
    for (const Board& b : boards_) {
      conf += "node 99:1/" + std::to_string(b.node) + "@zqnet 127.0.0.1:" + std::to_string(b.port) +
              " " + b.password + "\n";
    }
    dir_.Write("hub/binkd.conf", conf);
  }
  void WriteBoardConf(const Board& b) {
    dir_.Write(b.name + "/binkd.conf",
               Common(b.name, b.node, b.port) +
                   "node 99:1/100@zqnet 127.0.0.1:" + std::to_string(hubPort_) + " " + b.password +
                   (b.filebox ? " - " + D(b.name + "/obox") : "") + "\n");
  }
  void StartHub() {
    hubPid_ = fork();
    if (hubPid_ == 0) {
      setsid();
      const std::string conf = D("hub/binkd.conf");
      execl("/usr/bin/timeout", "timeout", "120", kBinkd.c_str(), "-s", conf.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Listening once its pid file is there.
    for (int i = 0; i < 200 && !fs::exists(D("hub/binkd.pid")); ++i) usleep(10000);
    usleep(100000);
  }

  // zqtool in a folder, bounded.
  std::string Tool(const std::string& folder, std::vector<std::string> args, int* status) {
    std::vector<std::string> argv = {
        "/usr/bin/timeout", "60", "/usr/bin/env", "-C", folder, kTool, "league"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, status);
  }
  std::string Key(const std::string& dir) { return NthLine(dir_.Read(dir + "/public.key"), 1); }

  void Join(const Board& b) {
    const std::string game = b.name + "/zqtrivia";
    fs::copy(std::string(ZQ_SOURCE_DIR) + "/sample", D(game), fs::copy_options::recursive);
    int status = -1;
    RunProgram({kTool, "compile", D(game + "/questions.txt"), D(game + "/ZQ.DAT")}, &status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> args = {"join",
                                     "--dir",
                                     D(b.name + "/league"),
                                     "--league",
                                     kLeague,
                                     "--address",
                                     "99:1/" + std::to_string(b.node) + "@zqnet",
                                     "--hub",
                                     "99:1/100@zqnet",
                                     "--hub-key",
                                     Key("hub/league"),
                                     "--inbound",
                                     D(b.name + "/in-secure"),
                                     "--zone",
                                     "99",
                                     "--binkd",
                                     kBinkd,
                                     "--binkd-conf",
                                     D(b.name + "/binkd.conf")};
    if (b.filebox) {
      args.insert(args.end(), {"--filebox", D(b.name + "/obox")});
    } else {
      args.insert(args.end(), {"--outbound", D(b.name + "/outbound")});
    }
    Tool(D(game), args, &status);
    ASSERT_EQ(status, 0);
    Tool(D("hub"),
         {"hub", "roster", "--dir", D("hub/league"), "add",
          "99:1/" + std::to_string(b.node) + "@zqnet", Key(b.name + "/league")},
         &status);
    ASSERT_EQ(status, 0);
  }

  // A Mystic-style call (door32.sys, the door on its pty): one right answer, E.
  void PlayCall(const Board& b, const std::string& caller) {
    const std::string game = D(b.name + "/zqtrivia");
    std::string right;
    std::ifstream questions(game + "/questions.txt");
    for (std::string line; right.empty() && std::getline(questions, line);) {
      if (line.rfind("Answer:", 0) == 0) right = line.substr(line.find_first_not_of(' ', 7), 1);
    }
    dir_.Write(b.name + "/zqtrivia/door32.sys",
               JoinLines({"2", "0", "38400", "Mystic", "14", caller, "alias", "20", "45", "1", "1"},
                         "\n"));
    dir_.Write(b.name + "/zqtrivia/door.cfg",
               JoinLines({game + "/door32.sys", "Test BBS", "Sam", "Sysop"}, "\n"));
    HostedDoor door(HostLine::kPty, {.argv = {kDoor, "door.cfg", "/FD"}, .workDir = game});
    ASSERT_TRUE(door.Started());
    EXPECT_TRUE(PlayOneRound(door.Caller(), right));
    EXPECT_EQ(door.WaitForExit(), 0);
  }

  void Cycle() {
    int status = -1;
    for (const Board& b : boards_) Tool(D(b.name + "/zqtrivia"), {"send", "--poll"}, &status);
    Tool(D("hub"), {"hub", "toss", "--dir", D("hub/league")}, &status);
    for (const Board& b : boards_) Tool(D(b.name + "/zqtrivia"), {"send", "--poll"}, &status);
  }

  TempDir dir_{false};
  int hubPort_ = 0;
  pid_t hubPid_ = -1;
  std::vector<Board> boards_ = {
      {"a", 101, "secretA", true}, {"b", 102, "secretB", false}, {"c", 103, "secretC", true}};
};

TEST_F(LeagueLoopback, EveryBoardHoldsTheSameStandingsAfterTwoExchanges) {
  int status = -1;
  Tool(D("hub"),
       {"hub", "init", "--dir", D("hub/league"), "--league", kLeague, "--address", "99:1/100@zqnet",
        "--outbound", D("hub/outbound"), "--inbound", D("hub/in-secure"), "--zone", "99"},
       &status);
  ASSERT_EQ(status, 0);
  for (const Board& b : boards_) Join(b);
  StartHub();
  PlayCall(boards_[0], "Linus Pauling");
  PlayCall(boards_[0], "Marie Curie");
  PlayCall(boards_[1], "Ada Lovelace");

  Cycle();
  Cycle();

  const std::string first = dir_.Read("a/league/league.json");
  for (const Board& b : boards_) {
    EXPECT_EQ(dir_.Read(b.name + "/league/league.json"), first) << b.name;
  }
  const auto envelope = nlohmann::json::parse(first);
  const auto standings = nlohmann::json::parse(envelope["payload"].get<std::string>());
  std::map<std::string, int> points;
  for (const auto& p : standings["players"]) {
    points[p["board"].get<std::string>() + " " + p["name"].get<std::string>()] = p["points"];
    EXPECT_TRUE(p["flags"].empty()) << p.dump();
  }
  EXPECT_EQ(points, (std::map<std::string, int>{{"99:1/101@zqnet Linus Pauling", 10},
                                                {"99:1/101@zqnet Marie Curie", 10},
                                                {"99:1/102@zqnet Ada Lovelace", 10}}))
      << standings.dump(1);
  EXPECT_NE(dir_.Read("b/league/ZQLEAGUE.BLT").find("Ada Lovelace"), std::string::npos);
}

}  // namespace
}  // namespace hwtest
