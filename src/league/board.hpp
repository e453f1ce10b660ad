#pragma once
// A member board's side of the league, run by zqtool in the league folder:
// the settings made at join, the snapshot sent, the standings taken.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "league/ftn_address.hpp"
#include "league/league_format.hpp"

namespace league {

// In the league folder.
inline constexpr const char* kBoardSettings = "league.conf";
inline constexpr const char* kBoardState = "state.json";
inline constexpr const char* kStandingsFile = "league.json";
inline constexpr const char* kLeagueLog = "league.err";
inline constexpr const char* kRefusedDir = "refused";
inline constexpr const char* kBoardSpool = "out";
inline constexpr int64_t kDefaultGraceDays = 3;

struct BoardSettings {
  std::string league;
  std::string address;
  std::string hub;
  std::string hubKey;
  std::string filebox;   // non-empty: hand over by filebox
  std::string outbound;  // else the domain's BinkleyTerm-style outbound
  int defaultZone = 1;
  std::string inbound;  // binkd's secure inbound
  std::string binkd = "binkd";
  std::string binkdConf;
  int pollSeconds = 60;
  int64_t graceDays = kDefaultGraceDays;
  int64_t staleBusySeconds = 43200;         // a node's .bsy older than this is a dead mailer's
  std::vector<std::string> bulletinCopies;  // folders or files the bulletins go to
};

BoardSettings LoadBoardSettings(const std::string& dir);
void SaveBoardSettings(const std::string& dir, const BoardSettings& s);

// Makes the folder's key pair (kept when one exists) and settings. Returns the
// public key.
std::string JoinLeague(const std::string& dir, const BoardSettings& s);

struct SendResult {
  std::vector<std::string> packets;  // written this time
  std::vector<std::string> waiting;  // BSO: the node was busy; listed at the next sweep
};
// The season's table (and the last season's during its grace) from the ledger,
// one snapshot each with the next sequence number, handed to binkd.
SendResult SendSnapshots(const std::string& dir, int64_t now);
// Whether every packet of ours has left: the filebox no longer holds it, no flow
// file lists it.
std::vector<std::string> StillQueued(const std::string& dir);

// A standings file's bytes as a board takes them: the hub's kind and signer,
// the hub's signature with the key joined with, this league. Throws LeagueError.
Standings CheckedStandings(const BoardSettings& s, std::string_view bytes);
// Whether the bytes pass CheckedStandings with the settings of the league folder dir.
bool StandingsHold(const std::string& dir, std::string_view bytes) noexcept;

struct TossResult {
  std::vector<std::string> taken;    // season:seq
  std::vector<std::string> refused;  // name: why
};
// Standings from the secure inbound: signature, league, season and sequence
// checked; league.json and the bulletins written for the newest season.
TossResult TossStandings(const std::string& dir, int64_t now);

// binkd -p -P hub, bounded by the poll time. Its exit status says nothing about
// delivery; the outbound does.
int PollNode(const std::string& binkd, const std::string& conf, const std::string& node,
             int seconds);

}  // namespace league
