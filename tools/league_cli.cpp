/*
 * Turns the words after "zqtool league" into calls on the league library and reports the outcome
 * as text and an exit status. RunLeague picks a board command from the second word, or hands over
 * to Hub, which picks one from the third. Either way Parse sorts the remaining words into an
 * Options, from which the handlers take their settings. Board commands other than join find their
 * folder through --dir or the LEAGUE.CFG that join writes, so without --dir a join must come
 * first. Handlers throw on bad input, and RunLeague turns what reaches it into a message and
 * status 2.
 */
#include "league_cli.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>

#include "league/board.hpp"
#include "league/ftn_address.hpp"
#include "league/hub.hpp"
#include "league/hub_merge.hpp"
#include "league/league_error.hpp"
#include "league/league_format.hpp"
#include "league/league_store.hpp"
#include "league/mailer_handoff.hpp"
#include "league_doctor.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"

namespace zqtool {

namespace fs = std::filesystem;

namespace {

constexpr int kOk = 0;
// The command ran, but something was refused or, after send --poll, a snapshot is still in the
// queue.
constexpr int kRefused = 1;
// Also the status for runtime failures: RunLeague returns it for any standard exception, not just
// for a mistyped command.
constexpr int kUsage = 2;
// A relative name, so it is written and looked up in the folder the process was started in.
constexpr const char* kLinkFile = "LEAGUE.CFG";

struct Options {
  std::vector<std::string> words;  // in order, options taken out
  // Keyed by the option with its dashes. Parse makes an entry only by appending to it, so a list
  // found here is never empty, which back() in Value relies on.
  std::map<std::string, std::vector<std::string>> values;
  std::vector<std::string> flags;
  bool Has(const std::string& f) const {
    return std::find(flags.begin(), flags.end(), f) != flags.end();
  }
  // The last occurrence wins: after "--zone 1 --zone 2" this gives "2". The fallback stands in for
  // an absent option only; one given with an empty value comes back empty.
  std::string Value(const std::string& key, const std::string& fallback = "") const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second.back();
  }
};

// Sorts args from index first on, which is 2 for board commands and 3 for hub ones, past the
// command words. An option outside kFlags takes the following word as its value, whatever that
// word looks like, and its name is not checked against any list.
Options Parse(const std::vector<std::string>& args, size_t first) {
  // An option that takes no value must be listed here. Otherwise it swallows the next word, or
  // throws when it stands last.
  static const char* const kFlags[] = {"--poll", "--crash", "--toss"};
  Options o;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    // True when "--" is not at the very start, so a word with a single dash counts as a plain
    // word.
    if (a.rfind("--", 0) != 0) {
      o.words.push_back(a);
    } else if (std::find(std::begin(kFlags), std::end(kFlags), a) != std::end(kFlags)) {
      o.flags.push_back(a);
    } else if (i + 1 < args.size()) {
      // The increment steps over the value, so the loop does not sort it a second time as a word
      // or an option.
      o.values[a].push_back(args[++i]);
    } else {
      throw league::LeagueError("option " + a + " needs a value");
    }
  }
  return o;
}

int64_t Now() { return static_cast<int64_t>(time(nullptr)); }

// Makes a path independent of the current folder, since the result is stored in settings or shown
// for other programs' configuration. The clean-up works on the text alone, so the folder need not
// exist yet: from /bbs/door, "../league" becomes /bbs/league.
std::string Absolute(const std::string& path) {
  return fs::absolute(path).lexically_normal().string();
}

// The league folder: --dir, or LEAGUE.CFG's first line.
std::string BoardDir(const Options& o) {
  if (!o.Value("--dir").empty()) return o.Value("--dir");
  if (!hw::FileLength(kLinkFile)) {
    throw league::LeagueError("no --dir, and no LEAGUE.CFG here: join a league first");
  }
  const auto lines = hw::ReadTextLines(kLinkFile, 1);
  return lines.empty() ? "" : hw::Trim(lines[0]);
}

// Treats an option given as an empty string like a missing one; either throws and ends the command
// with status 2.
std::string Required(const Options& o, const std::string& key) {
  const std::string v = o.Value(key);
  if (v.empty()) throw league::LeagueError(key + " is needed");
  return v;
}

// Collects all settings before JoinLeague is called, so a missing option stops the command before
// a league folder or LEAGUE.CFG is written.
int Join(const Options& o) {
  league::BoardSettings s;
  const std::string dir = Absolute(Required(o, "--dir"));
  s.league = Required(o, "--league");
  s.address = Required(o, "--address");
  s.hub = Required(o, "--hub");
  s.hubKey = Required(o, "--hub-key");
  // Empty must stay empty and not become a path: Status and the doctor take an empty filebox to
  // mean that the outbound is used.
  s.filebox = o.Value("--filebox").empty() ? "" : Absolute(o.Value("--filebox"));
  s.outbound = o.Value("--outbound").empty() ? "" : Absolute(o.Value("--outbound"));
  s.defaultZone = static_cast<int>(hw::TextToInt32(o.Value("--zone", "1")));
  s.inbound = Absolute(Required(o, "--inbound"));
  s.binkd = o.Value("--binkd", "binkd");
  s.binkdConf = o.Value("--binkd-conf", "/etc/binkd/binkd.conf");
  // Reads the whole list where Value would give just the last entry, because each repeated
  // --bulletin-copy names one more destination.
  if (auto it = o.values.find("--bulletin-copy"); it != o.values.end())
    s.bulletinCopies = it->second;
  const std::string key = league::JoinLeague(dir, s);
  // Comes after JoinLeague, so a join that throws leaves an existing LEAGUE.CFG pointing where it
  // did.
  hw::WriteTextFileAtomic(kLinkFile, {dir});
  // HUB-HOST, PASSWORD and GROUP are left for the reader to fill in. The lone "-" holds the place
  // of the field between password and filebox, and is left out together with the filebox.
  std::cout << "Joined league " << s.league << " as " << s.address << ", hub " << s.hub << ".\n"
            << "This board's public key, for the coordinator's roster:\n  " << key << "\n\n"
            << "binkd.conf (the session password is agreed with the coordinator):\n"
            << "  node " << s.hub << " HUB-HOST PASSWORD"
            << (s.filebox.empty() ? "" : " - " + s.filebox) << "\n  inbound " << s.inbound << "\n\n"
            << "Folders (binkd runs as ftn, the door as its own user, both in one group):\n"
            << "  install -d -o ftn -g GROUP -m 2770 " << dir << " " << s.inbound
            << (s.filebox.empty() ? "" : " " + s.filebox) << "\n"
            << "LEAGUE.CFG written here: the door keeps its ledger in " << dir << "/LEAGUE.LOG.\n";
  return kOk;
}

// Finding nothing new is a success; refused standings show only in the exit status.
int Toss(const std::string& dir) {
  const league::TossResult r = league::TossStandings(dir, Now());
  for (const auto& t : r.taken) std::cout << "standings " << t << " taken\n";
  if (r.taken.empty()) std::cout << "no new standings\n";
  return r.refused.empty() ? kOk : kRefused;
}

// Queues the snapshot first, then with --poll calls the hub, looks at what is left in the queue
// and tosses what came back.
int Send(const Options& o) {
  const std::string dir = BoardDir(o);
  const league::SendResult r = league::SendSnapshots(dir, Now());
  for (const auto& p : r.packets) std::cout << "snapshot " << p << " queued\n";
  for (const auto& w : r.waiting) std::cout << "waiting (node busy): " << w << "\n";
  // Without a poll, a snapshot held up by a busy node is reported above but does not change the
  // status.
  if (!o.Has("--poll")) return kOk;
  const league::BoardSettings s = league::LoadBoardSettings(dir);
  league::PollNode(s.binkd, s.binkdConf, s.hub, s.pollSeconds);
  // Must be read after the poll to show what left. The loop below runs only when this is empty, so
  // it needs no second reading.
  const auto queued = league::StillQueued(dir);
  // binkd's exit status says nothing: the outbound tells what left.
  std::cout << (queued.empty() ? "delivered to the hub\n"
                               : "still queued: the hub was not reached\n");
  auto taken = league::TossStandings(dir, Now());
  // A hub that tosses in its exec hook has the answer ready within moments of
  // the delivery, but not always by the end of that session: poll once more,
  // and with --wait SECONDS go on asking, a second apart, until it came.
  const int waitSeconds = hw::TextToInt16Clamped(o.Value("--wait", "0"));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  // The first flag grants one extra poll even with --wait 0: the deadline has passed by then, so
  // the loop ends after that pass, two polls in all. Refused standings end the wait too, since
  // they are an answer. The deadline is tested before a pass, so the last poll may run beyond it.
  for (bool first = true; queued.empty() && taken.taken.empty() && taken.refused.empty() &&
                          (first || std::chrono::steady_clock::now() < until);
       first = false) {
    if (!first) std::this_thread::sleep_for(std::chrono::seconds(1));
    league::PollNode(s.binkd, s.binkdConf, s.hub, s.pollSeconds);
    // Overwriting the earlier result loses nothing, as the loop goes on only while both its lists
    // are empty.
    taken = league::TossStandings(dir, Now());
  }
  for (const auto& t : taken.taken) std::cout << "standings " << t << " taken\n";
  if (taken.taken.empty()) std::cout << "no new standings\n";
  // Standings that have not come yet are no failure.
  return queued.empty() && taken.refused.empty() ? kOk : kRefused;
}

int Status(const Options& o) {
  const std::string dir = BoardDir(o);
  const league::BoardSettings s = league::LoadBoardSettings(dir);
  // When there is no state to read, an empty object stands in, so the snapshot number prints as 0
  // and no standings are listed.
  const auto state = league::ReadJsonFile(league::PathIn(dir, league::kBoardState))
                         .value_or(nlohmann::json::object());
  std::cout << "league " << s.league << ", board " << s.address << ", hub " << s.hub << "\n"
            << "handoff: "
            << (s.filebox.empty() ? "outbound " + s.outbound : "filebox " + s.filebox)
            << "\nlast snapshot number: " << state.value("seq", 0) << "\n";
  const nlohmann::json held = state.value("standings", nlohmann::json::object());
  for (const auto& [season, seq] : held.items()) {
    std::cout << "standings held for " << season << ": number " << seq << "\n";
  }
  for (const auto& q : league::StillQueued(dir)) std::cout << "waiting to leave: " << q << "\n";
  return kOk;
}

int DoctorCommand(const Options& o) { return LeagueDoctor(BoardDir(o), o.Has("--poll")); }

// Writes no LEAGUE.CFG, unlike Join: the other hub commands use --dir or the current folder.
int HubInit(const Options& o) {
  league::HubSettings s;
  const std::string dir = Absolute(Required(o, "--dir"));
  s.league = Required(o, "--league");
  s.address = Required(o, "--address");
  s.outbound = Absolute(Required(o, "--outbound"));
  s.inbound = Absolute(Required(o, "--inbound"));
  s.defaultZone = static_cast<int>(hw::TextToInt32(o.Value("--zone", "1")));
  s.graceDays = hw::TextToInt32(o.Value("--grace-days", "3"));
  s.staleBusySeconds = hw::TextToInt32(o.Value("--stale-bsy", "43200"));
  const std::string key = league::InitHub(dir, s);
  // In the exec line, *F *A0 *P supply the three plain words, FILE ADDRESS SECURE, that "hub
  // queue" insists on.
  std::cout << "Hub of league " << s.league << " at " << s.address << ".\n"
            << "The hub's public key, for every member's join:\n  " << key << "\n\n"
            << "binkd.conf:\n  inbound " << s.inbound << "\n"
            << "  skip unsecure !0 *.zq?\n"
            << "  exec \"zqtool league hub queue --dir " << dir << " --toss *F *A0 *P\" *.zqs\n"
            << "  node ADDRESS HOST PASSWORD    (one per member board)\n";
  return kOk;
}

// Changes a copy in memory and saves it once at the end. Each error throws before SaveRoster, so a
// failed command leaves the stored roster as it was.
int Roster(const Options& o, const std::string& dir) {
  auto roster = league::LoadRoster(dir);
  const auto& w = o.words;
  // Compares parsed addresses, not their text, and passes over roster entries that do not parse.
  // The pointer it returns goes into the roster vector, so it must not be used after a push_back
  // or erase.
  auto find = [&](const std::string& text) {
    const auto a = league::RequireFtnAddress(text, "the board");
    for (auto& m : roster) {
      const auto b = league::ParseFtnAddress(m.address);
      if (b && league::SameNode(a, *b)) return &m;
    }
    throw league::LeagueError(text + " is not on the roster");
  };
  if (w.empty()) {
    for (const auto& m : roster) {
      std::cout << m.address << " " << m.status << " " << (m.flavour == 'c' ? "crash" : "hold")
                << " " << m.key << "\n";
      for (const auto& p : m.droppedPlayers) std::cout << "  dropped player " << p << "\n";
    }
    return kOk;
  }
  if (w[0] == "add" && w.size() == 3) {
    league::RequireFtnAddress(w[1], "the board");
    if (w[2].size() != 64) throw league::LeagueError("a public key is 64 hex digits");
    for (const auto& m : roster) {
      if (league::SameNode(*league::ParseFtnAddress(m.address), *league::ParseFtnAddress(w[1]))) {
        throw league::LeagueError(w[1] + " is on the roster already");
      }
    }
    league::RosterBoard m;
    m.address = w[1];
    m.key = w[2];
    m.flavour = o.Has("--crash") ? 'c' : 'h';
    roster.push_back(m);
  } else if ((w[0] == "suspend" || w[0] == "resume") && w.size() == 2) {
    find(w[1])->status = w[0] == "suspend" ? "suspended" : "active";
  } else if (w[0] == "drop" && w.size() == 2) {
    const auto* m = find(w[1]);
    // Turns the pointer back into an index for erase: for the third board the difference is 2.
    roster.erase(roster.begin() + (m - roster.data()));
  } else if (w[0] == "drop-player" && w.size() == 3) {
    find(w[1])->droppedPlayers.insert(league::NameKey(w[2]));
  } else {
    throw league::LeagueError(
        "roster: add ADDRESS KEY | suspend | resume | drop ADDRESS | drop-player ADDRESS NAME");
  }
  league::SaveRoster(dir, roster);
  std::cout << "roster saved\n";
  return kOk;
}

int Hub(const std::vector<std::string>& args) {
  if (args.size() < 3) throw league::LeagueError("league hub init|queue|toss|roster");
  const std::string& what = args[2];
  const Options o = Parse(args, 3);
  // Handled before the folder default below, because init demands an explicit --dir.
  if (what == "init") return HubInit(o);
  const std::string dir = o.Value("--dir", ".");
  if (what == "queue") {
    if (o.words.size() != 3) {
      throw league::LeagueError("league hub queue --dir DIR [--toss] FILE ADDRESS SECURE");
    }
    // A refused snapshot goes to the hub's log and ends with status 1, where RunLeague would have
    // printed it and returned 2. Exceptions of other types still travel up to RunLeague.
    try {
      league::QueueSnapshot(dir, o.words[0], o.words[1], o.words[2], Now());
    } catch (const league::LeagueError& e) {
      league::LogLine(league::PathIn(dir, league::kHubLog), std::string("refused ") + e.what());
      return kRefused;
    }
    // Standings at once, for the board to fetch in its next session.
    if (o.Has("--toss")) league::TossHub(dir, Now());
    return kOk;
  }
  if (what == "toss") {
    const auto r = league::TossHub(dir, Now());
    for (const auto& k : r.kept) std::cout << "snapshot " << k << " kept\n";
    for (const auto& s : r.sent) std::cout << "standings " << s << " queued\n";
    return r.refused.empty() ? kOk : kRefused;
  }
  if (what == "roster") return Roster(o, dir);
  throw league::LeagueError("league hub init|queue|toss|roster");
}

}  // namespace

int RunLeague(const std::vector<std::string>& args) {
  try {
    if (args.size() < 2) throw league::LeagueError("league join|send|toss|status|doctor|hub");
    const std::string& what = args[1];
    // Goes first because hub options start one word later, so Hub does its own parsing.
    if (what == "hub") return Hub(args);
    const Options o = Parse(args, 2);
    if (what == "join") return Join(o);
    if (what == "send") return Send(o);
    if (what == "toss") return Toss(BoardDir(o));
    if (what == "status") return Status(o);
    if (what == "doctor") return DoctorCommand(o);
    throw league::LeagueError("league join|send|toss|status|doctor|hub");
  } catch (const league::LeagueError& e) {
    std::cerr << "zqtool: league: " << e.what() << "\n";
    return kUsage;
  } catch (const std::exception& e) {
    std::cerr << "zqtool: league: " << e.what() << "\n";
    return kUsage;
  }
}

}  // namespace zqtool
