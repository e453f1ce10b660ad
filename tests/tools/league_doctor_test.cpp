// zqtool league doctor: each fault of a board's setting named, with nothing
// else called a problem.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run_tool.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// One board to set up and the doctor's expected verdict on it. An empty problems list means a
// sound board, for which the test wants no PROBLEM line and exit code 0.
struct BoardSetup {
  const char* name;
  std::string nodeLine;               // the hub's, "" for none
  bool inbound;                       // binkd.conf names the league's inbound
  std::string extra;                  // another line of binkd.conf
  mode_t mode;                        // of the league folder
  // Order counts: the words are compared as a list with those found, in the order the doctor
  // prints them.
  std::vector<std::string> problems;  // a word of each PROBLEM line
};

TEST(LeagueDoctor, NamesEachFaultOfTheSetting) {
  if (getuid() != 0 || !getgrnam("ftn")) GTEST_SKIP() << "needs root and binkd's user ftn";
  const std::string key(64, 'a');
  const BoardSetup setups[] = {
      {"all as it should be", "node 99:1/100@zqnet hub.example 127.0.0.1 pw", true, "", 02770, {}},
      {"options before the host", "node 99:1/100 -md -nr hub.example pw", true, "", 02770, {}},
      {"no session password",
       "node 99:1/100@zqnet hub.example -",
       true,
       "",
       02770,
       {"session password"}},
      {"no node line", "", true, "", 02770, {"for the hub", "session password"}},
      {"another inbound", "node 99:1/100 hub pw", false, "", 02770, {"inbound"}},
      {"league files to another program",
       "node 99:1/100 hub pw",
       true,
       "exec \"/bin/sh toss.sh *F\" *.zq?",
       02770,
       {"exec hook"}},
      {"a folder binkd cannot write", "node 99:1/100 hub pw", true, "", 0755, {"shared"}},
  };
  for (const BoardSetup& s : setups) {
    hwtest::TempDir d;
    for (const char* f : {"league", "in", "obox"}) fs::create_directory(d.File(f));
    // The join below is told the inbound is d's "in" folder, so /elsewhere makes the two settings
    // disagree.
    std::string conf = s.inbound ? "inbound " + d.File("in") + "\n" : "inbound /elsewhere\n";
    if (!s.nodeLine.empty()) conf += s.nodeLine + "\n";
    conf += s.extra + "\n";
    d.Write("binkd.conf", conf);
    const auto join = tooltest::RunTool({"league", "join", "--dir", d.File("league"), "--league",
                                         "l", "--address", "99:1/101", "--hub", "99:1/100@zqnet",
                                         "--hub-key", key, "--inbound", d.File("in"), "--filebox",
                                         d.File("obox"), "--binkd-conf", d.File("binkd.conf")});
    ASSERT_EQ(join.exitCode, 0) << join.err;
    d.Write("league/league.json", "{}");
    const gid_t ftn = getgrnam("ftn")->gr_gid;
    // Ownership and modes are set last, after the join has run. Only the league folder takes the
    // row's mode; with 0755 the group ftn can read it but not write, while "in" and "obox" stay at
    // 02770.
    for (const char* f : {"league", "in", "obox"}) {
      ASSERT_EQ(chown(d.File(f).c_str(), 0, ftn), 0);
      ASSERT_EQ(chmod(d.File(f).c_str(), std::string(f) == "league" ? s.mode : 02770), 0);
    }
    const auto run = tooltest::RunTool({"league", "doctor"});
    std::vector<std::string> found;
    // Without the ++at the search would find the same PROBLEM again and never end.
    for (size_t at = 0; (at = run.out.find("PROBLEM ", at)) != std::string::npos; ++at) {
      const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
      // A word met on two lines is pushed twice, so a fault reported twice fails the comparison
      // below. A line matching none of the row's words fails at once.
      for (const std::string& p : s.problems) {
        if (line.find(p) != std::string::npos) found.push_back(p);
      }
      EXPECT_TRUE(
          std::any_of(s.problems.begin(), s.problems.end(),
                      [&](const std::string& p) { return line.find(p) != std::string::npos; }))
          << s.name << ": " << line;
    }
    // Catches a fault that was not reported. Without a node line, found must be exactly "for the
    // hub", "session password".
    EXPECT_EQ(found, s.problems) << s.name << "\n" << run.out;
    EXPECT_EQ(run.exitCode, s.problems.empty() ? 0 : 1) << s.name;
  }
}

}  // namespace
