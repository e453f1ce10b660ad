/*
 * Tests a member board's setup and prints a verdict line for each check. LeagueDoctor loads the
 * settings first, as the later checks take their paths and addresses from them, then looks at the
 * folders, binkd's configuration and the age of the standings, and polls the hub if asked. All
 * verdicts pass through one Doctor, whose count of failures decides the exit status.
 */
#include "league_doctor.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <iostream>
#include <vector>

#include "league/board.hpp"
#include "league/ftn_address.hpp"
#include "league/league_store.hpp"
#include "platform/files.hpp"

namespace zqtool {

namespace {

// binkd runs as this user (Debian's package makes it).
constexpr const char* kMailerUser = "ftn";

// Prints each verdict at once and carries on after a failure, so one run shows all the problems it
// can reach. Advice appears only beside a failed check.
struct Doctor {
  int failed = 0;
  void Check(bool ok, const std::string& what, const std::string& advice = "") {
    std::cout << (ok ? "ok      " : "PROBLEM ") << what
              << (ok || advice.empty() ? "" : ": " + advice) << "\n";
    if (!ok) ++failed;
  }
};

// Creating a file in a folder takes both write and search permission. access() judges by the real
// user running the doctor, so the answer holds for that user alone.
bool Writable(const std::string& dir) { return access(dir.c_str(), W_OK | X_OK) == 0; }

// Set-group-id, rwx for the group, and a group binkd's user is in.
bool SharedWithMailer(const std::string& dir) {
  struct stat st {};
  // The set-group-id bit makes new files take the folder's group. The mask 070 wants all three
  // group bits: mode 2770 passes, 2750 leaves 050 and fails.
  if (stat(dir.c_str(), &st) != 0 || !(st.st_mode & S_ISGID) || (st.st_mode & 070) != 070) {
    return false;
  }
  const passwd* pw = getpwnam(kMailerUser);
  if (!pw) return false;
  if (pw->pw_gid == st.st_gid) return true;
  std::vector<gid_t> groups(64);
  int n = static_cast<int>(groups.size());
  // On success n becomes the number of groups found. A user in more than 64 makes the call return
  // -1, which counts as not shared.
  if (getgrouplist(kMailerUser, pw->pw_gid, groups.data(), &n) < 0) return false;
  for (int i = 0; i < n; ++i) {
    if (groups[i] == st.st_gid) return true;
  }
  return false;
}

// Splits at blanks and tabs. Two separators in a row give an empty piece, where j equals i, and it
// is dropped.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> w;
  for (size_t i = 0, j; i < line.size(); i = j + 1) {
    j = line.find_first_of(" \t", i);
    if (j == std::string::npos) j = line.size();
    if (j > i) w.push_back(line.substr(i, j - i));
  }
  return w;
}

std::string Absolute(const std::string& path) {
  return std::filesystem::absolute(path).lexically_normal().string();
}

// What binkd.conf says about the league: the hub's node line and its password,
// the secure inbound, exec hooks that take league files.
void CheckBinkdConf(Doctor& d, const league::BoardSettings& s) {
  // Stays empty if reading throws, so an unreadable file becomes a failed check instead of ending
  // the doctor.
  std::vector<std::string> lines;
  try {
    lines = hw::ReadTextLines(s.binkdConf);
  } catch (const std::exception&) {
  }
  d.Check(!lines.empty(), "binkd configuration " + s.binkdConf + " readable",
          "--binkd-conf FILE at join");
  const auto hub = league::ParseFtnAddress(s.hub);
  bool node = false, password = false, inbound = false;
  for (const std::string& line : lines) {
    std::vector<std::string> w = Words(line);
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] == "node" && w.size() >= 2) {
      const auto a = league::ParseFtnAddress(w[1]);
      if (!a || !hub || !league::SameNode(*a, *hub)) continue;
      // Options (-nr, -md, -crypt ...) come before the host; "-" alone is a place.
      size_t i = 2;
      while (i < w.size() && w[i].size() > 1 && w[i][0] == '-') ++i;
      node = true;
      // Here i is at the host. In "node 1:2/3 -nr host pw" the option moves i from 2 to 3, and
      // w[4] is the password. If several lines name the hub, the last one decides.
      password = i + 1 < w.size() && w[i + 1] != "-";
    } else if (w[0] == "inbound" && w.size() >= 2) {
      inbound = Absolute(w[1]) == s.inbound;
    } else if (w[0] == "exec" && line.find("zq") != std::string::npos) {
      // Reported inside the loop, one verdict for each matching hook; with no such hook, nothing
      // is printed.
      d.Check(line.find("zqtool league") != std::string::npos,
              "an exec hook for league files runs zqtool league", line);
    }
  }
  d.Check(node, "binkd has a node line for the hub " + s.hub, "node " + s.hub + " HOST PASSWORD");
  d.Check(password, "the hub's node line has a session password",
          "node " + s.hub + " HOST PASSWORD");
  d.Check(inbound, "binkd's secure inbound is the league's inbound", "inbound " + s.inbound);
}

}  // namespace

int LeagueDoctor(const std::string& dir, bool poll) {
  Doctor d;
  league::BoardSettings s;
  try {
    s = league::LoadBoardSettings(dir);
    d.Check(true, "league.conf read");
  } catch (const std::exception& e) {
    d.Check(false, "league.conf", e.what());
    // Without settings there are no folders or addresses left to check.
    return 1;
  }
  for (const std::string& folder : {dir, s.inbound, s.filebox.empty() ? s.outbound : s.filebox}) {
    d.Check(Writable(folder), folder + " writable by this user", "fix its owner or mode");
    d.Check(SharedWithMailer(folder), folder + " shared with binkd's user ftn (mode 2770)",
            "install -d -o ftn -g GROUP -m 2770 " + folder);
  }
  CheckBinkdConf(d, s);
  const std::string standings = league::PathIn(dir, league::kStandingsFile);
  struct stat st {};
  // A missing file fails here too, and the && keeps its unset time from being read. The limit is
  // 259200 seconds, and an age of exactly that fails.
  d.Check(stat(standings.c_str(), &st) == 0 && time(nullptr) - st.st_mtime < 3 * 86400,
          "the last standings are under three days old", "send --poll (the hub tosses them)");
  if (poll) {
    // Contacts the hub for real, hence only on request. A zero status says that the mailer run
    // ended well, not that anything was delivered.
    const int rc = league::PollNode(s.binkd, s.binkdConf, s.hub, s.pollSeconds);
    d.Check(rc == 0, "a test poll of the hub ended", "see binkd's log");
  }
  return d.failed == 0 ? 0 : 1;
}

}  // namespace zqtool
