#pragma once
// The League Coordinator's hub, run by zqtool in the hub's folder: the roster,
// the exec hook that queues what binkd received, and the toss that merges the
// newest snapshots and sends one set of standings to every member.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace league {

inline constexpr const char* kHubSettings = "hub.conf";
inline constexpr const char* kRosterFile = "roster.json";
inline constexpr const char* kHubLog = "hub.log";

struct HubSettings {
  std::string league;
  std::string address;
  std::string outbound;  // the domain's BinkleyTerm-style outbound
  int defaultZone = 1;
  std::string inbound;  // binkd's secure inbound
  int64_t graceDays = 3;
  int64_t staleBusySeconds = 43200;  // a node's .bsy older than this is a dead mailer's
};

HubSettings LoadHubSettings(const std::string& dir);
// Makes the folder, its key pair (kept when one exists) and settings; returns
// the hub's public key.
std::string InitHub(const std::string& dir, const HubSettings& s);

struct RosterBoard {
  std::string address;
  std::string key;                       // public key, hex
  std::string status = "active";         // active, suspended
  char flavour = 'h';                    // how standings go out: h hold, c crash
  std::set<std::string> droppedPlayers;  // upper-cased
};
std::vector<RosterBoard> LoadRoster(const std::string& dir);
void SaveRoster(const std::string& dir, const std::vector<RosterBoard>& roster);

// The exec hook: file as binkd received it from the session's address, secure
// "1" for a session with a password. Refuses (LeagueError, file left alone)
// unless the session had a password, the file lies in the secure inbound, the
// sender is an active member and the snapshot is its own, signed by its key;
// then renames it into the queue.
void QueueSnapshot(const std::string& dir, const std::string& file,
                   const std::string& sessionAddress, const std::string& secure, int64_t now);

struct HubTossResult {
  std::vector<std::string> kept;     // board season seq
  std::vector<std::string> refused;  // name: why
  std::vector<std::string> sent;     // board season seq
};
// Sweeps the inbound for snapshots the hook did not queue, takes the queue,
// recomputes the open seasons' standings and queues them for the members.
HubTossResult TossHub(const std::string& dir, int64_t now);

}  // namespace league
