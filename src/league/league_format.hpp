#pragma once
// The league's files: UTF-8 JSON, one object a file, at most 1 MiB. Each is an
// envelope around a payload text, signed by its writer: a board's snapshot (its
// whole table for one season, numbered) or the hub's standings (every board's
// table merged). The payload names the format version, league and season, so a
// file left over from another league or season is refused.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace league {

inline constexpr int kFormatVersion = 1;
inline constexpr size_t kMaxFileBytes = size_t{1} << 20;
inline constexpr const char* kSnapshotKind = "snapshot";
inline constexpr const char* kStandingsKind = "standings";

struct PlayerTotal {
  std::string name;  // UTF-8
  int64_t points = 0;
  int64_t answered = 0;
  int64_t rounds = 0;
};

struct Snapshot {
  std::string league, season, board;  // board: its FTN address
  uint64_t seq = 0;                   // one more for every snapshot the board makes
  int64_t made = 0;                   // the board's UTC clock
  uint64_t standingsSeq = 0;          // the newest standings the board holds for the season
  std::vector<PlayerTotal> players;
};

struct StandingRow {
  int rank = 0;
  std::string board;
  PlayerTotal total;
  std::vector<std::string> flags;
};

struct BoardRow {
  std::string board;
  uint64_t seq = 0;
  int64_t made = 0;
  std::vector<std::string> flags;
};

struct Standings {
  std::string league, season;
  uint64_t seq = 0;
  int64_t made = 0;
  bool final = false;
  std::vector<BoardRow> boards;
  std::vector<StandingRow> players;  // the top of the table: as many as fit in a file
  uint64_t playersTotal = 0;         // players in the whole table
};

nlohmann::json ToJson(const Snapshot& s);
nlohmann::json ToJson(const Standings& s);
// Throw LeagueError for a missing or wrongly typed field, or another version.
Snapshot SnapshotFromJson(const nlohmann::json& j);
Standings StandingsFromJson(const nlohmann::json& j);

// A signed league file.
struct Envelope {
  std::string kind;
  std::string signer;  // FTN address
  std::string payload;
  std::string signature;
};

// The file's bytes: the payload's JSON text signed with the writer's key.
std::string Seal(const std::string& kind, const std::string& signer, const nlohmann::json& payload,
                 const std::string& secretHex);
// Takes a file apart without trusting it: its size, the envelope's fields. Throws
// LeagueError.
Envelope OpenEnvelope(std::string_view bytes);
// The payload once the signature holds for publicHex; throws LeagueError.
nlohmann::json VerifiedPayload(const Envelope& e, const std::string& publicHex);

}  // namespace league
