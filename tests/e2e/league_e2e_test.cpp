// The league end to end on one machine: a hub and three boards as folders,
// Debian's binkd on loopback ports with session passwords, one board handing
// over by filebox and one by BSO flow file; real calls played on two boards,
// then send, polls, the hub's toss, polls, the boards' toss. Every program runs
// under a timeout; the hub's binkd is ended at the end.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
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
    for (Board& b : strangers_) b.port = FreePort();
    WriteHubConf();
    for (const Board& b : boards_) WriteBoardConf(b);
    for (const Board& b : strangers_) WriteBoardConf(b);
  }
  void TearDown() override { StopHub(); }
  // The hub's binkd and every session it forked (they may leave its process
  // group, never its session).
  void StopHub(int sig = SIGTERM) {
    if (hubPid_ > 0) {
      kill(-hubPid_, sig);
      for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string pid = e.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid pgrp session: the comm may hold blanks, not ')'.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        std::string state;
        int ppid = 0, pgrp = 0, session = 0;
        rest >> state >> ppid >> pgrp >> session;
        if (session == hubPid_) kill(std::stoi(pid), sig);
      }
      waitpid(hubPid_, nullptr, 0);
      fs::remove(D("hub/binkd.pid"));
    }
    hubPid_ = -1;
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
           "conlog 0\nkill-old-bsy 2\npid-file " + d + "/binkd.pid\ninbound " + d + "/in-secure\n" +
           "inbound-nonsecure " + d + "/in-unsecure\ntemp-inbound " + d + "/in-temp\n";
  }
  void WriteHubConf() {
    std::string conf = Common("hub", 100, hubPort_) + "skip unsecure !0 *.zq?\n" + "exec \"" +
                       kTool + " league hub queue --dir " + D("hub/league") +
                       " *F *A0 *P\" *.zqs\n";
    std::vector<Board> known = boards_;
    known.push_back(strangers_[0]);
    for (const Board& b : known) {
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
      // binkd's console and the hook's messages go to a file, not the suite's output.
      const int out = open(D("hub/stdout").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(out, 1);
      dup2(out, 2);
      // Bounded by the test's own limit, so that a loaded machine that makes
      // the fault table slow never loses the hub halfway through it.
      execl("/usr/bin/timeout", "timeout", "300", kBinkd.c_str(), "-s", conf.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Listening once its pid file is there.
    for (int i = 0; i < 200 && !fs::exists(D("hub/binkd.pid")); ++i) usleep(10000);
    usleep(100000);
  }

  // zqtool in a folder, bounded; with fake, on a clock started there (faketime).
  std::string Tool(const std::string& folder, std::vector<std::string> args, int* status,
                   const std::string& fake = "") {
    std::vector<std::string> argv = {"/usr/bin/timeout", "60", "/usr/bin/env", "-C", folder};
#if defined(__SANITIZE_ADDRESS__)
    // faketime is preloaded ahead of the sanitizer's runtime, which would
    // otherwise refuse to start.
    if (!fake.empty()) argv.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
#endif
    if (!fake.empty()) argv.insert(argv.end(), {"/usr/bin/faketime", fake});
    argv.insert(argv.end(), {kTool, "league"});
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, status);
  }
  std::string Key(const std::string& dir) { return NthLine(dir_.Read(dir + "/public.key"), 1); }

  void Join(const Board& b, bool member = true) {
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
    // The bulletins copied, as the top ten's are, to the BBS's bulletin folder.
    fs::create_directories(D(b.name + "/bulletins"));
    args.insert(args.end(), {"--bulletin-copy", D(b.name + "/bulletins")});
    if (b.filebox) {
      args.insert(args.end(), {"--filebox", D(b.name + "/obox")});
    } else {
      args.insert(args.end(), {"--outbound", D(b.name + "/outbound")});
    }
    Tool(D(game), args, &status);
    ASSERT_EQ(status, 0);
    if (!member) return;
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

  void InitHub() {
    int status = -1;
    Tool(D("hub"),
         {"hub", "init", "--dir", D("hub/league"), "--league", kLeague, "--address",
          "99:1/100@zqnet", "--outbound", D("hub/outbound"), "--inbound", D("hub/in-secure"),
          "--zone", "99", "--stale-bsy", "2"},
         &status);
    ASSERT_EQ(status, 0);
  }
  int Send(const Board& b, const std::string& fake = "") {
    int status = -1;
    Tool(D(b.name + "/zqtrivia"), {"send", "--poll"}, &status, fake);
    return status;
  }
  void HubToss(const std::string& fake = "") {
    int status = -1;
    Tool(D("hub"), {"hub", "toss", "--dir", D("hub/league")}, &status, fake);
  }
  void Cycle(const std::string& hubFake = "") {
    for (const Board& b : boards_) Send(b);
    HubToss(hubFake);
    for (const Board& b : boards_) Send(b);
  }
  // A round as the door writes it into the ledger, now.
  void Ledger(const Board& b, const std::string& name, int points, int answered) {
    static int round = 0;
    char when[32];
    const time_t now = time(nullptr);
    strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", gmtime(&now));
    std::ofstream(D(b.name + "/league/LEAGUE.LOG"), std::ios::app)
        << when << "\t" << name << "\t" << points << "\t" << answered << "\t1\t" << std::hex
        << 0xabc0000 + ++round << "\r\n";
  }
  // The standings every member holds: the same bytes everywhere, as "board name"
  // to points.
  nlohmann::json Standings() {
    const std::string first = dir_.Read("a/league/league.json");
    for (const Board& b : boards_) {
      EXPECT_EQ(dir_.Read(b.name + "/league/league.json"), first) << b.name;
    }
    if (first.empty()) return {};
    return nlohmann::json::parse(nlohmann::json::parse(first)["payload"].get<std::string>());
  }
  std::map<std::string, int> Points(const nlohmann::json& standings) {
    std::map<std::string, int> points;
    for (const auto& p : standings["players"]) {
      points[p["board"].get<std::string>() + " " + p["name"].get<std::string>()] = p["points"];
    }
    return points;
  }
  std::vector<std::string> Files(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(D(folder), ec))
      names.push_back(e.path().filename());
    return names;
  }
  // The one snapshot a filebox board has waiting.
  std::string Waiting(const Board& b) {
    const auto names = Files(b.name + "/obox");
    return names.size() == 1 ? dir_.Read(b.name + "/obox/" + names[0]) : "";
  }

  TempDir dir_{false};
  int hubPort_ = 0;
  pid_t hubPid_ = -1;
  std::vector<Board> boards_ = {
      {"a", 101, "secretA", true}, {"b", 102, "secretB", false}, {"c", 103, "secretC", true}};
  // d: a password session, not on the roster; e: no password at all.
  std::vector<Board> strangers_ = {{"d", 104, "secretD", true}, {"e", 105, "-", true}};
};

TEST_F(LeagueLoopback, EveryBoardHoldsTheSameStandingsAfterTwoExchanges) {
  InitHub();
  for (const Board& b : boards_) Join(b);
  StartHub();
  PlayCall(boards_[0], "Linus Pauling");
  PlayCall(boards_[0], "Marie Curie");
  PlayCall(boards_[1], "Ada Lovelace");

  Cycle();
  Cycle();

  const auto standings = Standings();
  for (const auto& p : standings["players"]) EXPECT_TRUE(p["flags"].empty()) << p.dump();
  EXPECT_EQ(Points(standings), (std::map<std::string, int>{{"99:1/101@zqnet Linus Pauling", 10},
                                                           {"99:1/101@zqnet Marie Curie", 10},
                                                           {"99:1/102@zqnet Ada Lovelace", 10}}))
      << standings.dump(1);
  // The same as the rounds the doors saved in their ledgers add up to.
  std::map<std::string, int> saved;
  for (const Board& b : boards_) {
    std::istringstream ledger(dir_.Read(b.name + "/league/LEAGUE.LOG"));
    for (std::string line; std::getline(ledger, line);) {
      std::istringstream fields(line);
      std::string when, name, points;
      std::getline(fields, when, '\t');
      std::getline(fields, name, '\t');
      std::getline(fields, points, '\t');
      saved["99:1/" + std::to_string(b.node) + "@zqnet " + name] += std::stoi(points);
    }
  }
  EXPECT_EQ(Points(standings), saved);
  // Each board's bulletin marks its own players, and is copied for the BBS.
  for (const Board& b : boards_) {
    const std::string plain = dir_.Read(b.name + "/league/ZQLEAGUE.BLT");
    EXPECT_EQ(dir_.Read(b.name + "/bulletins/ZQLEAGUE.BLT"), plain);
    EXPECT_EQ(dir_.Read(b.name + "/bulletins/ZQLEAGUEG.BLT"),
              dir_.Read(b.name + "/league/ZQLEAGUEG.BLT"));
    const size_t ada = plain.find("Ada Lovelace");
    ASSERT_NE(ada, std::string::npos) << plain;
    const std::string row = plain.substr(ada, plain.find('\r', ada) - ada);
    EXPECT_EQ(row.find(" *") != std::string::npos, b.name == "b") << b.name << ": " << row;
  }
}

// The faults a league's mail meets, one after another: after each, two ordinary
// exchanges, and every board holds the same standings with every point once.
TEST_F(LeagueLoopback, AfterEachFaultTheStandingsAgreeAndNoPointIsLostOrDoubled) {
  InitHub();
  for (const Board& b : boards_) Join(b);
  for (const Board& b : strangers_) Join(b, false);
  StartHub();
  const Board &a = boards_[0], &b = boards_[1], &c = boards_[2];
  Ledger(a, "Ann", 30, 3);
  Ledger(b, "Bob", 20, 2);
  std::map<std::string, int> want = {{"99:1/101@zqnet Ann", 30}, {"99:1/102@zqnet Bob", 20}};
  Cycle();
  EXPECT_EQ(Points(Standings()), want);

  int status = -1;
  // The hub's exec hook may still be at work when the board's session ends.
  auto refusedAtHub = [&](const std::string& part) {
    return PollUntil([&] {
      for (const auto& n : Files("hub/league/refused")) {
        if (n.find(part) != std::string::npos) return true;
      }
      return false;
    });
  };
  struct Fault {
    const char* name;
    std::function<void()> make;
  };
  const Fault faults[] = {
      {"the hub down, then back",
       [&] {
         StopHub();
         EXPECT_EQ(Send(a), 1);  // binkd exits 0; the filebox says it did not leave
         EXPECT_EQ(Files("a/obox").size(), 1u);
         StartHub();
       }},
      {"a snapshot sent twice and out of order",
       [&] {
         Tool(D("a/zqtrivia"), {"send"}, &status);
         const std::string old = Waiting(a);
         Ledger(a, "Ann", 10, 1);
         want["99:1/101@zqnet Ann"] = 40;
         EXPECT_EQ(Send(a), 0);
         for (int i = 0; i < 2; ++i) {
           dir_.Write("a/obox/zqs-99-1-101-again-000001.zqs", old);
           EXPECT_EQ(Send(a), 0);
         }
       }},
      {"one flipped byte",
       [&] {
         Tool(D("a/zqtrivia"), {"send"}, &status);
         std::string bad = Waiting(a);
         // In the payload: a flip elsewhere may leave the same file to JSON
         // (the signer's domain, a blank), which is rightly taken.
         bad[bad.find("\"payload\"") + 40] ^= 0x01;
         dir_.Write("a/obox/zqs-99-1-101-flipped-000001.zqs", bad);
         EXPECT_EQ(Send(a), 0);
         EXPECT_TRUE(refusedAtHub("flipped"));
       }},
      {"a board not on the roster",
       [&] {
         Ledger(strangers_[0], "Dan", 50, 5);
         EXPECT_EQ(Send(strangers_[0]), 0);
         EXPECT_TRUE(refusedAtHub("zqs-99-1-104"));
       }},
      {"a wrong session password",
       [&] {
         Ledger(c, "Cy", 10, 1);
         const std::string conf = dir_.Read("c/binkd.conf");
         std::string wrong = conf;
         wrong.replace(wrong.find(" secretC"), 8, " wrongpw");
         dir_.Write("c/binkd.conf", wrong);
         EXPECT_EQ(Send(c), 1);
         EXPECT_NE(dir_.Read("hub/binkd.log").find("incorrect password"), std::string::npos);
         dir_.Write("c/binkd.conf", conf);
         want["99:1/103@zqnet Cy"] = 10;
       }},
      {"no session password",
       [&] {
         Ledger(strangers_[1], "Eve", 50, 5);
         Send(strangers_[1]);
         EXPECT_TRUE(Files("hub/in-unsecure").empty());
       }},
      {"a packet of another league",
       [&] {
         fs::create_directories(D("x"));
         fs::copy(D("a/league"), D("x/league"), fs::copy_options::recursive);
         std::string conf = dir_.Read("x/league/league.conf");
         conf.replace(conf.find(kLeague), strlen(kLeague), "another-league");
         dir_.Write("x/league/league.conf", conf);
         Tool(D("a/zqtrivia"), {"send", "--dir", D("x/league")}, &status);
         EXPECT_EQ(Send(a), 0);
         EXPECT_TRUE(refusedAtHub("zqs-99-1-101"));
       }},
      {"a packet of a season long closed",
       [&] {
         fs::remove_all(D("hub/league/refused"));
         Tool(D("a/zqtrivia"), {"send"}, &status, "100 days ago");
         EXPECT_EQ(Send(a), 0);
         HubToss();  // the hook queues it: the toss knows which seasons are open
         EXPECT_TRUE(refusedAtHub("zqs-99-1-101"));
       }},
      {"a board's clock three days ahead", [&] { EXPECT_EQ(Send(b, "+3 days"), 0); }},
      {"the hub's binkd killed mid-file",
       [&] {
         // A snapshot of some 25 KiB, sent at 4 KiB a second: still on its way
         // a second and a half later.
         for (int i = 0; i < 300; ++i) {
           Ledger(a, "Player " + std::to_string(i), 10, 1);
           want["99:1/101@zqnet Player " + std::to_string(i)] = 10;
         }
         const std::string conf = dir_.Read("a/binkd.conf");
         dir_.Write("a/binkd.conf", conf + "limit-rate all 4k *.zqs\n");
         int sent = -1;
         std::thread poll([&] { sent = Send(a); });
         usleep(1500000);
         StopHub(SIGKILL);
         poll.join();
         EXPECT_EQ(sent, 1);
         EXPECT_EQ(Files("a/obox").size(), 1u);  // kept by the sender, whole
         dir_.Write("a/binkd.conf", conf);
         // The killed session's .bsy stays until it is older than kill-old-bsy.
         usleep(2500000);
         StartHub();
       }},
  };
  for (const Fault& f : faults) {
    f.make();
    Cycle();
    Cycle();
    EXPECT_EQ(Points(Standings()), want) << f.name;
  }
  const nlohmann::json standings = Standings();
  for (const auto& row : standings["boards"]) {
    const bool flagged = !row["flags"].empty();
    EXPECT_EQ(flagged, row["board"] == "99:1/102@zqnet") << row.dump();
  }

  // The season ends: still open to snapshots for its grace period, then final.
  const time_t now = time(nullptr);
  struct tm next = *gmtime(&now);
  next.tm_mon += 1;
  next.tm_mday = 1;
  next.tm_hour = 12;
  auto at = [&](int day) {
    struct tm t = next;
    t.tm_mday = day;
    const time_t when = timegm(&t);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", gmtime(&when));
    return std::string(text);
  };
  Ledger(b, "Bob", 10, 1);
  want["99:1/102@zqnet Bob"] = 30;
  for (const std::string& hubDay : {at(2), at(5)}) {
    for (const Board& m : boards_) Send(m);
    HubToss(hubDay);
    for (const Board& m : boards_) Send(m);
  }
  const auto last = Standings();
  EXPECT_TRUE(last["final"].get<bool>()) << last.dump(1);
  EXPECT_EQ(Points(last), want);
}

// The script that counts the sysops' commands from empty folders to the first
// standings: five at most.
TEST(LeagueFirstStandings, TakeAtMostFiveCommands) {
  if (access(kBinkd.c_str(), X_OK) != 0) GTEST_SKIP() << "binkd is not installed";
  int status = -1;
  const std::string out =
      RunProgram({"/usr/bin/timeout", "120", "/bin/bash",
                  std::string(ZQ_SOURCE_DIR) + "/scripts/league_first_standings.sh", ZQ_BINARY_DIR},
                 &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("first standings after 5 commands"), std::string::npos) << out;
}

}  // namespace
}  // namespace hwtest
