/*
 * Collects the boards' signed snapshots, merges them into one table per season and queues signed
 * standings for each active member. A snapshot goes from the inbound to queue/ (QueueSnapshot, or
 * TossHub for what is still lying there), then into kept/ as the latest of its board and season,
 * and from there into the merge. What is known of a season's standings, including the number last
 * queued for each board, is in standings/<season>.json. TossHub does the toss under one lock;
 * TakeSnapshot, TossSeason and the caches they share are meant to run inside it.
 */
#include "league/hub.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "league/ftn_address.hpp"
#include "league/hub_merge.hpp"
#include "league/league_error.hpp"
#include "league/league_format.hpp"
#include "league/league_store.hpp"
#include "league/mailer_handoff.hpp"
#include "league/season.hpp"
#include "league/signature.hpp"
#include "platform/files.hpp"

namespace league {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kQueueDir = "queue";
constexpr const char* kTossLock = "toss.lck";
// Rows of the standings sent: the top of a table that may hold every player of
// every board, about 600 KiB (names longer than usual make it less).
constexpr size_t kStandingsRows = 5000;
constexpr const char* kKeptDir = "kept";
constexpr const char* kStandingsDir = "standings";
constexpr const char* kOutDir = "out";
constexpr const char* kRefusedDir = "refused";

// The pointer leads into the caller's vector, so it holds only while that roster is neither
// changed nor destroyed. Null means no member; a roster entry whose address does not parse is
// passed over.
const RosterBoard* Member(const std::vector<RosterBoard>& roster, const FtnAddress& a) {
  for (const RosterBoard& b : roster) {
    const auto ba = ParseFtnAddress(b.address);
    if (ba && SameNode(*ba, a)) return &b;
  }
  return nullptr;
}

// A snapshot file checked against the roster: its signer an active member, the
// signature that member's, the league this hub's.
Snapshot CheckedSnapshot(const HubSettings& s, const std::vector<RosterBoard>& roster,
                         const std::string& path) {
  const Envelope e = OpenEnvelope(ReadLeagueFile(path));
  if (e.kind != kSnapshotKind) throw LeagueError("not a snapshot");
  const auto signer = ParseFtnAddress(e.signer);
  if (!signer) throw LeagueError("signer is not an address");
  // The signer named in the envelope is only a claim, used to find the member whose key to try.
  // VerifiedPayload then tests it with that key, and nothing in the payload is read before that.
  const RosterBoard* m = Member(roster, *signer);
  if (!m) throw LeagueError(e.signer + " is not on the roster");
  if (m->status != "active") throw LeagueError(e.signer + " is " + m->status);
  const Snapshot snap = SnapshotFromJson(VerifiedPayload(e, m->key));
  const auto board = ParseFtnAddress(snap.board);
  // Keeps a member from sending totals in another board's name with its own valid signature.
  if (!board || !SameNode(*board, *signer)) throw LeagueError("a snapshot of another board");
  if (snap.league != s.league) throw LeagueError("of another league: " + snap.league);
  return snap;
}

std::string KeptPath(const std::string& dir, const std::string& board, const std::string& season) {
  return PathIn(PathIn(dir, kKeptDir),
                AddressTag(RequireFtnAddress(board, "a board")) + "_" + season + ".json");
}

void MoveAside(const std::string& dir, const std::string& path) {
  std::error_code ec;
  fs::create_directories(PathIn(dir, kRefusedDir), ec);
  fs::rename(path, PathIn(PathIn(dir, kRefusedDir), fs::path(path).filename().string()), ec);
  // A file that cannot be moved is deleted, so that it does not come up again at the next toss.
  if (ec) fs::remove(path, ec);
}

// The queue's names carry the time the file arrived: the board's clock is judged
// against it, not against whenever the toss runs.
void IntoQueue(const std::string& dir, const std::string& path, int64_t arrived) {
  std::error_code ec;
  fs::create_directories(PathIn(dir, kQueueDir), ec);
  // For example 1700000000_zqs-x.zqs; TossHub reads the number back from the text before the first
  // underscore.
  const std::string name = std::to_string(arrived) + "_" + fs::path(path).filename().string();
  // rename does not copy between file systems, so the inbound and the league folder must be on the
  // same one; otherwise this throws.
  if (rename(path.c_str(), PathIn(PathIn(dir, kQueueDir), name).c_str()) != 0) {
    throw LeagueError("cannot move " + path + " into the queue: " + strerror(errno));
  }
}

// What the toss wrote to kept/, so that the merge need not read it back.
using KeptCache = std::map<std::string, json>;

std::optional<json> ReadKept(const std::string& path, const KeptCache& cache) {
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  return ReadJsonFile(path);
}

// Replaces the kept snapshot of a board and season when the new one has a higher number. The marks
// beside it, went_down and clock_off, are carried over from one snapshot to the next.
void TakeSnapshot(const std::string& dir, const Snapshot& snap, int64_t arrived, KeptCache& cache,
                  HubTossResult& result) {
  const std::string kept = KeptPath(dir, snap.board, snap.season);
  json k = ReadKept(kept, cache).value_or(json::object());
  // A clock that is ahead counts the same as one that is behind.
  const bool clockOff = std::llabs(snap.made - arrived) > kClockSlackSeconds;
  if (k.contains("snapshot")) {
    const Snapshot old = SnapshotFromJson(k["snapshot"]);
    // Returning is not a refusal: the caller still notes which standings the board reports and
    // removes the queued file.
    if (snap.seq <= old.seq) return;  // a duplicate or one overtaken on the way
    std::set<std::string> down = k.value("went_down", std::set<std::string>{});
    // Names are only ever added, so a player whose total once fell stays marked for the season
    // even if later snapshots look normal. clock_off sticks in the same way.
    for (const auto& n : TotalsWentDown(old, snap)) down.insert(n);
    k["went_down"] = down;
    k["clock_off"] = k.value("clock_off", false) || clockOff;
  } else {
    k["went_down"] = json::array();
    k["clock_off"] = clockOff;
  }
  k["snapshot"] = ToJson(snap);
  std::error_code ec;
  fs::create_directories(PathIn(dir, kKeptDir), ec);
  hw::WriteFileAtomic(kept, k.dump());
  // Stored after the file is written, so the cache does not hold anything the disk lacks. k is
  // moved from here and must not be used afterwards.
  cache[kept] = std::move(k);
  result.kept.push_back(snap.board + " " + snap.season + " " + std::to_string(snap.seq));
}

std::vector<KeptBoard> KeptBoards(const std::string& dir, const std::vector<RosterBoard>& roster,
                                  const std::string& season, const KeptCache& cache) {
  std::vector<KeptBoard> boards;
  for (const RosterBoard& m : roster) {
    // The kept file of an inactive member stays on disk but is left out of the merge; it counts
    // again once the member is active.
    if (m.status != "active") continue;
    const auto k = ReadKept(KeptPath(dir, m.address, season), cache);
    if (!k || !k->contains("snapshot")) continue;
    boards.push_back({SnapshotFromJson((*k)["snapshot"]), k->value("clock_off", false),
                      k->value("went_down", std::set<std::string>{}), m.droppedPlayers});
  }
  return boards;
}

void QueueStandingsFor(const HubSettings& s, const std::string& dir, const RosterBoard& m,
                       const std::string& season, uint64_t seq, const std::string& bytes) {
  const FtnAddress a = RequireFtnAddress(m.address, "a board");
  const std::string spool = fs::absolute(PathIn(PathIn(dir, kOutDir), AddressTag(a))).string();
  fs::create_directories(spool);
  // Standings this one replaces, if the board has not fetched them yet.
  for (const std::string& old : PacketsIn(spool, ".zqt")) {
    // Only packets of this season go; standings of the other season waiting in the same spool
    // stay.
    if (fs::path(old).filename().string().rfind("zqt-" + season + "-", 0) == 0) unlink(old.c_str());
  }
  char number[24];
  snprintf(number, sizeof number, "%06llu", static_cast<unsigned long long>(seq));
  const std::string name = "zqt-" + season + "-" + number + "-" + RandomTag() + ".zqt";
  hw::WriteFileAtomic(PathIn(spool, name), bytes);
  // The spool is the board's own, so the sweep lists only its packets in its flow file, with the
  // flavour the roster gives it.
  SweepIntoFlow(spool, FlowBase(s.outbound, s.defaultZone, a), m.flavour, s.staleBusySeconds);
}

void TossSeason(const HubSettings& s, const std::string& dir,
                const std::vector<RosterBoard>& roster, const std::string& season, int64_t now,
                const std::map<std::string, uint64_t>& reported, const KeptCache& cache,
                HubTossResult& result) {
  const std::string path = PathIn(PathIn(dir, kStandingsDir), season + ".json");
  const std::string sealed = PathIn(PathIn(dir, kStandingsDir), season + ".zqt");
  json state =
      ReadJsonFile(path).value_or(json{{"seq", 0}, {"content", ""}, {"sent", json::object()}});
  // Once stored as final, a season is neither merged nor sent again.
  if (state.value("final", false)) return;
  const bool closed = SeasonClosed(season, now, s.graceDays * kDaySeconds);
  const std::vector<KeptBoard> boards = KeptBoards(dir, roster, season, cache);
  // With no snapshots and nothing ever issued there is nothing to say. Once standings have been
  // issued the work goes on even without boards, so that members learn of the emptied table.
  if (boards.empty() && state["seq"] == 0) return;
  Standings st = MergeStandings(s.league, season, boards);
  st.final = closed;
  const std::string secret = ReadSecretKey(dir);
  if (st.players.size() > kStandingsRows) st.players.resize(kStandingsRows);
  std::string file;
  // The same table goes to every member, so it is cut to what one file holds:
  // the top of the table, and how many players there are in all.
  for (;;) {
    // A provisional number: it has to be inside the sealed bytes, but it is used up only if the
    // content turns out to have changed.
    st.seq = state["seq"].get<uint64_t>() + 1;
    st.made = now;
    try {
      file = Seal(kStandingsKind, s.address, ToJson(st), secret);
      break;
    } catch (const LeagueError&) {
      if (st.players.empty()) throw;
      // Drops a quarter of the rows and seals again: 5000, 3750, 2812 and so on. One row becomes
      // none by integer division, so the loop ends; if even an empty table cannot be sealed, the
      // error is not one of size and is passed on.
      st.players.resize(st.players.size() * 3 / 4);
    }
  }
  // Taken after the cut, so it describes the rows really sent. The comparison with the stored
  // digest decides whether new standings are issued or the old ones stand.
  const std::string content = Digest(StandingsContent(st));
  uint64_t seq = state["seq"].get<uint64_t>();
  std::error_code ec;
  fs::create_directories(PathIn(dir, kStandingsDir), ec);
  if (content != state["content"].get<std::string>()) {
    seq = st.seq;
    hw::WriteFileAtomic(sealed, file);
    state["seq"] = seq;
    state["content"] = content;
    state["final"] = closed;
  } else if (seq > 0) {
    // Uses the stored bytes, not the file just sealed, which carries a number that was not issued.
    // A resend is therefore the same file the other members got.
    file = ReadLeagueFile(sealed);
  }
  // Every active member gets the newest standings once, and again when its own
  // snapshot says it still holds older ones (they were lost on the way).
  for (const RosterBoard& m : roster) {
    if (m.status != "active" || seq == 0) continue;
    const uint64_t sent = state["sent"].value(m.address, uint64_t{0});
    const auto r = reported.find(m.address + " " + season);
    // With standings 5 issued: a board sent 4 gets them; one sent 5 is skipped if it reports 5 or
    // has reported nothing in this toss; one sent 5 that reports 4 gets them again.
    if (sent >= seq && (r == reported.end() || r->second >= seq)) continue;
    QueueStandingsFor(s, dir, m, season, seq, file);
    state["sent"][m.address] = seq;
    result.sent.push_back(m.address + " " + season + " " + std::to_string(seq));
  }
  WriteJsonFile(path, state);
}

}  // namespace

// The league, the addresses and the folders must be present; the zone, the grace days and the age
// of a stale .bsy have defaults. A missing or mistyped entry comes out as LeagueError, like the
// other failures here.
HubSettings LoadHubSettings(const std::string& dir) {
  const auto j = ReadJsonFile(PathIn(dir, kHubSettings));
  if (!j) throw LeagueError(PathIn(dir, kHubSettings) + ": no hub here");
  HubSettings s;
  try {
    s.league = j->at("league").get<std::string>();
    s.address = j->at("address").get<std::string>();
    s.outbound = j->at("outbound").get<std::string>();
    s.defaultZone = j->value("default_zone", 1);
    s.inbound = j->at("inbound").get<std::string>();
    s.graceDays = j->value("grace_days", int64_t{3});
    s.staleBusySeconds = j->value("stale_bsy_seconds", int64_t{43200});
  } catch (const json::exception& e) {
    throw LeagueError(std::string("hub.conf: ") + e.what());
  }
  RequireFtnAddress(s.address, "the hub");
  return s;
}

std::string InitHub(const std::string& dir, const HubSettings& s) {
  RequireFtnAddress(s.address, "the hub");
  const std::string publicKey = EnsureKeyPair(dir);
  WriteJsonFile(PathIn(dir, kHubSettings), {{"version", kFormatVersion},
                                            {"league", s.league},
                                            {"address", s.address},
                                            {"outbound", s.outbound},
                                            {"default_zone", s.defaultZone},
                                            {"inbound", s.inbound},
                                            {"grace_days", s.graceDays},
                                            {"stale_bsy_seconds", s.staleBusySeconds}});
  // An existing roster is kept, so running this again to change the settings does not lose the
  // members.
  if (!fs::exists(PathIn(dir, kRosterFile))) SaveRoster(dir, {});
  return publicKey;
}

std::vector<RosterBoard> LoadRoster(const std::string& dir) {
  std::vector<RosterBoard> roster;
  const auto j = ReadJsonFile(PathIn(dir, kRosterFile));
  // No file means no members. A file with one unusable entry throws instead, so a damaged roster
  // is not taken for a shorter one.
  if (!j) return roster;
  try {
    for (const json& b : j->at("boards")) {
      RosterBoard m;
      m.address = b.at("address").get<std::string>();
      m.key = b.at("key").get<std::string>();
      m.status = b.value("status", std::string("active"));
      const std::string flavour = b.value("flavour", std::string("hold"));
      // Any word other than "crash" is treated as hold, and SaveRoster writes it back as "hold".
      m.flavour = flavour == "crash" ? 'c' : 'h';
      m.droppedPlayers = b.value("dropped_players", std::set<std::string>{});
      roster.push_back(m);
    }
  } catch (const json::exception& e) {
    throw LeagueError(std::string("roster.json: ") + e.what());
  }
  return roster;
}

// Replaces the whole list, so the caller has to pass every board, not just the one that changed.
void SaveRoster(const std::string& dir, const std::vector<RosterBoard>& roster) {
  json boards = json::array();
  for (const RosterBoard& m : roster) {
    boards.push_back({{"address", m.address},
                      {"key", m.key},
                      {"status", m.status},
                      {"flavour", m.flavour == 'c' ? "crash" : "hold"},
                      {"dropped_players", m.droppedPlayers}});
  }
  WriteJsonFile(PathIn(dir, kRosterFile), {{"version", kFormatVersion}, {"boards", boards}});
}

void QueueSnapshot(const std::string& dir, const std::string& file,
                   const std::string& sessionAddress, const std::string& secure, int64_t now) {
  const HubSettings s = LoadHubSettings(dir);
  // The checks from here to the packet name throw without touching the file, since it may not be a
  // league file or may lie outside the inbound. Only after them may it be moved aside.
  if (secure != "1") throw LeagueError(file + ": session without a password");
  std::error_code ec;
  const fs::path real = fs::canonical(file, ec);
  // Resolves links and "..", so that the parent folder compared below is the real one. On failure
  // the path comes back empty, which the next test catches.
  const fs::path inbound = fs::canonical(s.inbound, ec);
  if (real.empty() || inbound.empty() || real.parent_path() != inbound) {
    throw LeagueError(file + ": not in the secure inbound " + s.inbound);
  }
  if (!IsPacketName(real.filename().string(), ".zqs")) {
    throw LeagueError(file + ": not a snapshot's name");
  }
  // A league file in the secure inbound that is refused is moved aside, so the
  // inbound never fills with what will not be taken.
  try {
    const auto session = ParseFtnAddress(sessionAddress);
    if (!session) throw LeagueError("session address " + sessionAddress + " is not an address");
    const std::vector<RosterBoard> roster = LoadRoster(dir);
    const RosterBoard* m = Member(roster, *session);
    if (!m || m->status != "active") throw LeagueError(sessionAddress + " is not an active member");
    const Snapshot snap = CheckedSnapshot(s, roster, real.string());
    // The dereference relies on CheckedSnapshot, which has already parsed snap.board. The session
    // must belong to the same node as the snapshot, so one member cannot pass on another's file.
    if (!SameNode(*ParseFtnAddress(snap.board), *session)) {
      throw LeagueError("the snapshot of " + snap.board + " sent by " + sessionAddress);
    }
  } catch (const LeagueError& e) {
    MoveAside(dir, real.string());
    throw LeagueError(file + ": " + e.what());
  }
  IntoQueue(dir, real.string(), now);
}

HubTossResult TossHub(const std::string& dir, int64_t now) {
  // The exec hook and cron may toss at once: one at a time.
  hw::FileLock lock(PathIn(dir, kTossLock));
  const HubSettings s = LoadHubSettings(dir);
  const std::vector<RosterBoard> roster = LoadRoster(dir);
  HubTossResult result;
  auto refuse = [&](const std::string& path, const std::string& why) {
    MoveAside(dir, path);
    const std::string line = fs::path(path).filename().string() + ": " + why;
    LogLine(PathIn(dir, kHubLog), "refused " + line);
    result.refused.push_back(line);
  };
  // What the hook never saw: binkd renamed a duplicate name, or the hook failed.
  // They are checked with the rest of the queue.
  for (const std::string& path : PacketsIn(s.inbound, ".zqs")) {
    try {
      IntoQueue(dir, path, now);
    } catch (const std::exception& e) {
      refuse(path, e.what());
    }
  }
  std::map<std::string, uint64_t> reported;  // "board season" -> standings it holds
  KeptCache cache;
  std::error_code ec;
  std::vector<fs::path> queued;
  for (const auto& entry : fs::directory_iterator(PathIn(dir, kQueueDir), ec))
    queued.push_back(entry.path());
  std::sort(queued.begin(), queued.end());
  for (const fs::path& path : queued) {
    const std::string name = path.filename().string();
    try {
      // A name that does not begin with a number makes stoll throw, and the file is refused like
      // any other bad one.
      const int64_t arrived = std::stoll(name.substr(0, name.find('_')));
      const Snapshot snap = CheckedSnapshot(s, roster, path.string());
      // Judged by the time of this toss, not by the arrival time: a snapshot that waits in the
      // queue past the end of the grace is refused.
      if (!SeasonOpen(snap.season, now, s.graceDays * kDaySeconds)) {
        throw LeagueError("season " + snap.season + " is not open");
      }
      TakeSnapshot(dir, snap, arrived, cache, result);
      // Keyed by the roster's spelling of the address, because TossSeason looks it up that way;
      // the snapshot may name a domain that the roster leaves out.
      auto& r = reported[Member(roster, *ParseFtnAddress(snap.board))->address + " " + snap.season];
      // A new entry starts at 0. The highest number counts, so an old snapshot tossed together
      // with a newer one does not cause a resend.
      r = std::max(r, snap.standingsSeq);
      fs::remove(path, ec);
    } catch (const std::exception& e) {
      refuse(path.string(), e.what());
    }
  }
  const std::string current = SeasonOf(now);
  // All queued snapshots are in kept/ by now, so each season is merged once for the whole queue,
  // not once per file.
  for (const std::string& season : {PreviousSeason(current), current}) {
    TossSeason(s, dir, roster, season, now, reported, cache, result);
  }
  // The sweep: standings a busy node kept out of its flow file go in now (and a
  // dead mailer's .bsy, which would keep binkd from the node, goes away).
  for (const RosterBoard& m : roster) {
    if (m.status != "active") continue;
    const FtnAddress a = RequireFtnAddress(m.address, "a board");
    const std::string spool = fs::absolute(PathIn(PathIn(dir, kOutDir), AddressTag(a))).string();
    fs::create_directories(spool, ec);
    SweepIntoFlow(spool, FlowBase(s.outbound, s.defaultZone, a), m.flavour, s.staleBusySeconds);
  }
  return result;
}

}  // namespace league
