/*
 * Runs a member board's exchange with the hub through files in the league folder. SendSnapshots
 * turns the ledger into signed snapshots and hands them over by filebox or by spool and flow file;
 * TossStandings takes the hub's signed standings from the inbound and writes the tables and
 * bulletins. The two share state.json, which holds the last snapshot number used and the standings
 * number held per season. That second number travels back in the next snapshot, which is how the
 * hub learns what this board has. The settings are loaded afresh, and checked, by each call that
 * takes the league folder, except SaveBoardSettings.
 */
#include "league/board.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "league/league_bulletin.hpp"
#include "league/league_error.hpp"
#include "league/league_format.hpp"
#include "league/league_store.hpp"
#include "league/ledger_reader.hpp"
#include "league/mailer_handoff.hpp"
#include "league/season.hpp"
#include "league/signature.hpp"
#include "platform/files.hpp"

namespace league {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kLedgerFile = "LEAGUE.LOG";
constexpr const char* kSnapshotExt = ".zqs";
constexpr const char* kStandingsExt = ".zqt";

// An absent or null entry gives the fallback, while one of the wrong type throws, so a mistyped
// setting does not quietly turn into its default.
template <typename T>
T Get(const json& j, const char* key, T fallback) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  try {
    return it->get<T>();
  } catch (const json::exception&) {
    throw LeagueError(std::string("league.conf: ") + key + " has the wrong type");
  }
}

std::string FlowBaseFor(const BoardSettings& s) {
  return FlowBase(s.outbound, s.defaultZone, RequireFtnAddress(s.hub, "the hub"));
}

std::string SnapshotName(const BoardSettings& s, const std::string& season, uint64_t seq) {
  char number[24];
  // Six digits at least, so names sort by number: 42 becomes 000042. A number above 999999 is
  // written in full, not cut.
  snprintf(number, sizeof number, "%06llu", static_cast<unsigned long long>(seq));
  return "zqs-" + AddressTag(RequireFtnAddress(s.address, "this board")) + "-" + season + "-" +
         number + "-" + RandomTag() + kSnapshotExt;
}

// Our snapshots for a season still waiting to leave: superseded by the new one.
void RemoveSuperseded(const std::string& folder, const std::string& prefix) {
  for (const std::string& path : PacketsIn(folder, kSnapshotExt)) {
    // The prefix ends in "-" after the season, and the address inside it is followed by "-" too,
    // so the prefix of 99:1/10 does not match a packet of 99:1/101.
    if (fs::path(path).filename().string().rfind(prefix, 0) == 0) unlink(path.c_str());
  }
}

// The file has to leave the inbound, or the next toss would refuse it again; when it cannot be
// moved it is deleted. File errors go into ec and do not stop the toss.
void Refuse(const std::string& dir, const std::string& path, const std::string& why,
            TossResult& result) {
  const std::string name = fs::path(path).filename().string();
  std::error_code ec;
  fs::create_directories(PathIn(dir, kRefusedDir), ec);
  fs::rename(path, PathIn(PathIn(dir, kRefusedDir), name), ec);
  if (ec) fs::remove(path, ec);
  LogLine(PathIn(dir, kLeagueLog), "refused " + name + ": " + why);
  result.refused.push_back(name + ": " + why);
}

void WriteBulletins(const std::string& dir, const BoardSettings& s, const Standings& st) {
  hw::WriteFileAtomic(PathIn(dir, kPlainBulletin), PlainBulletin(st, s.address));
  hw::WriteFileAtomic(PathIn(dir, kAnsiBulletin), AnsiBulletin(st, s.address));
  for (const std::string& target : s.bulletinCopies) {
    // One try for each target: a folder that cannot be written is logged and the remaining targets
    // still get their copies.
    try {
      hw::CopyFile(PathIn(dir, kPlainBulletin), target);
      hw::CopyFile(PathIn(dir, kAnsiBulletin), target);
    } catch (const std::exception& e) {
      LogLine(PathIn(dir, kLeagueLog), std::string("bulletin copy to ") + target + ": " + e.what());
    }
  }
}

}  // namespace

BoardSettings LoadBoardSettings(const std::string& dir) {
  const auto j = ReadJsonFile(PathIn(dir, kBoardSettings));
  if (!j) throw LeagueError(PathIn(dir, kBoardSettings) + ": no league joined here");
  if (Get<int>(*j, "version", 0) != kFormatVersion)
    throw LeagueError("league.conf: another version");
  BoardSettings s;
  s.league = Get<std::string>(*j, "league", "");
  s.address = Get<std::string>(*j, "address", "");
  s.hub = Get<std::string>(*j, "hub", "");
  s.hubKey = Get<std::string>(*j, "hub_key", "");
  s.filebox = Get<std::string>(*j, "filebox", "");
  s.outbound = Get<std::string>(*j, "outbound", "");
  s.defaultZone = Get<int>(*j, "default_zone", 1);
  s.inbound = Get<std::string>(*j, "inbound", "");
  s.binkd = Get<std::string>(*j, "binkd", "binkd");
  s.binkdConf = Get<std::string>(*j, "binkd_conf", "");
  s.pollSeconds = Get<int>(*j, "poll_seconds", 60);
  s.graceDays = Get<int64_t>(*j, "grace_days", kDefaultGraceDays);
  s.staleBusySeconds = Get<int64_t>(*j, "stale_bsy_seconds", 43200);
  s.bulletinCopies = Get<std::vector<std::string>>(*j, "bulletin_copies", {});
  // Checked at load, so that code working with loaded settings can call RequireFtnAddress on these
  // two without expecting it to throw.
  RequireFtnAddress(s.address, "this board");
  RequireFtnAddress(s.hub, "the hub");
  if (s.league.empty()) throw LeagueError("league.conf: no league id");
  // The two sides are equal when both are empty or both are set, so exactly one way of handing
  // over gets through.
  if (s.filebox.empty() == s.outbound.empty()) {
    throw LeagueError("league.conf: name either a filebox or an outbound");
  }
  return s;
}

void SaveBoardSettings(const std::string& dir, const BoardSettings& s) {
  WriteJsonFile(PathIn(dir, kBoardSettings), {{"version", kFormatVersion},
                                              {"league", s.league},
                                              {"address", s.address},
                                              {"hub", s.hub},
                                              {"hub_key", s.hubKey},
                                              {"filebox", s.filebox},
                                              {"outbound", s.outbound},
                                              {"default_zone", s.defaultZone},
                                              {"inbound", s.inbound},
                                              {"binkd", s.binkd},
                                              {"binkd_conf", s.binkdConf},
                                              {"poll_seconds", s.pollSeconds},
                                              {"grace_days", s.graceDays},
                                              {"stale_bsy_seconds", s.staleBusySeconds},
                                              {"bulletin_copies", s.bulletinCopies}});
}

std::string JoinLeague(const std::string& dir, const BoardSettings& s) {
  const std::string publicKey = EnsureKeyPair(dir);
  SaveBoardSettings(dir, s);
  LoadBoardSettings(dir);  // refuses what cannot work before anything is sent
  return publicKey;
}

SendResult SendSnapshots(const std::string& dir, int64_t now) {
  const BoardSettings s = LoadBoardSettings(dir);
  const std::string secret = ReadSecretKey(dir);
  json state = ReadJsonFile(PathIn(dir, kBoardState)).value_or(json::object());
  uint64_t seq = Get<uint64_t>(state, "seq", 0);
  const json held = state.value("standings", json::object());

  std::string ledger;
  if (hw::FileLength(PathIn(dir, kLedgerFile)))
    ledger = hw::ReadWholeFile(PathIn(dir, kLedgerFile));
  std::vector<std::string> seasons = {SeasonOf(now)};
  const std::string last = PreviousSeason(seasons[0]);
  // During the grace days the season just ended is sent as well, so late entries in the ledger
  // still reach the hub.
  if (SeasonOpen(last, now, s.graceDays * kDaySeconds)) seasons.push_back(last);

  struct Packet {
    std::string name, bytes, prefix;
  };
  std::vector<Packet> packets;
  for (const std::string& season : seasons) {
    // Each season takes its own number: with 7 stored and two seasons to send, the snapshots are 8
    // and 9, and 9 is what gets stored. The 0 is standingsSeq, meaning no standings held, until
    // the lines below replace it.
    Snapshot snap{s.league, season, s.address, ++seq, now, 0, SeasonTotals(ledger, season).players};
    if (held.contains(season) && held[season].is_number_unsigned()) {
      snap.standingsSeq = held[season].get<uint64_t>();
    }
    const std::string name = SnapshotName(s, season, snap.seq);
    packets.push_back({name, Seal(kSnapshotKind, s.address, ToJson(snap), secret),
                       "zqs-" + AddressTag(RequireFtnAddress(s.address, "")) + "-" + season + "-"});
  }
  // The number is kept before anything leaves: a sequence number is never used twice.
  state["seq"] = seq;
  WriteJsonFile(PathIn(dir, kBoardState), state);

  SendResult result;
  for (const Packet& p : packets) {
    if (!s.filebox.empty()) {
      RemoveSuperseded(s.filebox, p.prefix);
      PutInFilebox(s.filebox, p.name, p.bytes);
    } else {
      const std::string spool = PathIn(dir, kBoardSpool);
      RemoveSuperseded(spool, p.prefix);
      fs::create_directories(spool);
      hw::WriteFileAtomic(PathIn(spool, p.name), p.bytes);
    }
    result.packets.push_back(p.name);
  }
  if (s.filebox.empty()) {
    // One sweep after the loop covers the whole spool, so packets an earlier call left there
    // because the node was busy get another chance. The spool's path is made absolute because the
    // mailer need not run in this directory.
    result.waiting = SweepIntoFlow(fs::absolute(PathIn(dir, kBoardSpool)).string(), FlowBaseFor(s),
                                   'f', s.staleBusySeconds);
  }
  return result;
}

// An empty result means nothing is waiting. For an outbound the answer comes from the packets in
// the spool folder; the flow file itself is not read.
std::vector<std::string> StillQueued(const std::string& dir) {
  const BoardSettings s = LoadBoardSettings(dir);
  std::vector<std::string> queued;
  if (!s.filebox.empty()) {
    for (const std::string& p : PacketsIn(s.filebox, kSnapshotExt)) queued.push_back(p);
    return queued;
  }
  for (const std::string& p :
       PacketsIn(fs::absolute(PathIn(dir, kBoardSpool)).string(), kSnapshotExt)) {
    queued.push_back(p);
  }
  return queued;
}

Standings CheckedStandings(const BoardSettings& s, std::string_view bytes) {
  const Envelope e = OpenEnvelope(bytes);
  const auto signer = ParseFtnAddress(e.signer);
  // The signer must have parsed before it is dereferenced, hence the order of these tests. They
  // look only at the envelope; the league is compared further down, once VerifiedPayload has
  // accepted the hub's signature.
  if (e.kind != kStandingsKind || !signer ||
      !SameNode(*signer, RequireFtnAddress(s.hub, "the hub"))) {
    throw LeagueError("not standings from the hub");
  }
  Standings st = StandingsFromJson(VerifiedPayload(e, s.hubKey));
  if (st.league != s.league) throw LeagueError("of another league: " + st.league);
  return st;
}

// Every exception counts as "no", including those for missing or unusable settings, so false does
// not prove that the bytes themselves are bad.
bool StandingsHold(const std::string& dir, std::string_view bytes) noexcept {
  try {
    CheckedStandings(LoadBoardSettings(dir), bytes);
    return true;
  } catch (...) {
    return false;
  }
}

TossResult TossStandings(const std::string& dir, int64_t now) {
  (void)now;
  const BoardSettings s = LoadBoardSettings(dir);
  json state = ReadJsonFile(PathIn(dir, kBoardState)).value_or(json::object());
  json held = state.value("standings", json::object());
  TossResult result;
  // The newest standings per season, and their bytes kept verbatim.
  std::map<std::string, std::pair<Standings, std::string>> newest;
  for (const std::string& path : PacketsIn(s.inbound, kStandingsExt)) {
    // Each file has its own try, so a bad one is refused and the others are still taken.
    try {
      const std::string bytes = ReadLeagueFile(path);
      const Standings st = CheckedStandings(s, bytes);
      const uint64_t have = held.contains(st.season) ? held[st.season].get<uint64_t>() : 0;
      auto it = newest.find(st.season);
      // The number to beat is the higher of the one held and the best seen in this run. With 5
      // held and files numbered 7 and 6, only 7 is kept, in whichever order they are read. An
      // equal number is a duplicate and is not taken.
      const uint64_t best = it == newest.end() ? have : std::max(have, it->second.first.seq);
      if (st.seq > best) newest[st.season] = {st, bytes};
      std::error_code ec;
      // Outdated files and duplicates are removed here as well, without being reported as refused.
      fs::remove(path, ec);
    } catch (const std::exception& e) {
      Refuse(dir, path, e.what(), result);
    }
  }
  std::string latest = state.value("latest_season", std::string());
  // The map runs through the seasons in ascending text order, so when several arrive the newest is
  // written to league.json last. This relies on season names sorting by age.
  for (const auto& [season, taken] : newest) {
    hw::WriteFileAtomic(PathIn(dir, "league-" + season + ".json"), taken.second);
    held[season] = taken.first.seq;
    result.taken.push_back(season + ":" + std::to_string(taken.first.seq));
    // Equal counts too, so newer standings of the latest season refresh league.json and the
    // bulletins. An older season changes only its own league-<season>.json.
    if (season >= latest) {
      latest = season;
      hw::WriteFileAtomic(PathIn(dir, kStandingsFile), taken.second);
      WriteBulletins(dir, s, taken.first);
    }
  }
  state["standings"] = held;
  state["latest_season"] = latest;
  WriteJsonFile(PathIn(dir, kBoardState), state);
  return result;
}

int PollNode(const std::string& binkd, const std::string& conf, const std::string& node,
             int seconds) {
  const pid_t pid = fork();
  if (pid < 0) throw LeagueError("cannot start binkd");
  if (pid == 0) {
    // Gives the child its own session and process group, whose id is its pid; the kill below
    // depends on that.
    setsid();
    execlp(binkd.c_str(), binkd.c_str(), "-p", "-P", node.c_str(), conf.c_str(),
           static_cast<char*>(nullptr));
    // Reached only when execlp fails. _exit leaves out the exit handlers and stream buffers
    // inherited from the parent, which would otherwise run or be flushed twice.
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    // WNOHANG returns at once while the child runs, so the loop can watch the deadline, looking
    // again every 20 ms. The steady clock keeps the limit right when the system time is changed.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      // The negative pid signals the whole group, so processes binkd has started get it too. The
      // blocking waitpid then collects the child, which would otherwise stay a zombie.
      kill(-pid, SIGTERM);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A child ended by a signal has no exit status and gives -1, the same as a timeout.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace league
