#pragma once
// The league folder's own JSON files (settings, roster, state) read and written
// whole, and the names of the packets that travel.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace league {

// The file's JSON object, or nullopt when it does not exist; LeagueError when it
// is over 1 MiB or not an object.
std::optional<nlohmann::json> ReadJsonFile(const std::string& path);
// Temporary file, fsync, rename.
void WriteJsonFile(const std::string& path, const nlohmann::json& j);
// A file's bytes, at most 1 MiB (LeagueError past it or when unreadable).
std::string ReadLeagueFile(const std::string& path);
// 8 random hex digits, so that no two packets share a name (binkd renames a
// second file of the same name and runs no hook for it).
std::string RandomTag();
// Whether a received file's name is a league packet of the kind (".zqs"
// snapshots, ".zqt" standings), as sent or as binkd renamed a duplicate (".1").
bool IsPacketName(const std::string& name, const std::string& extension);
// Regular files in dir whose names are packets of the kind, sorted.
std::vector<std::string> PacketsIn(const std::string& dir, const std::string& extension);
// One line with the UTC time, control bytes blanked, appended to the log file
// (errors ignored: the line also goes to standard error).
void LogLine(const std::string& logPath, const std::string& line);
std::string UtcStamp(int64_t utcSeconds);
// dir/name.
std::string PathIn(const std::string& dir, const std::string& name);

// The folder's key pair (secret.key, mode 0600, and public.key), made when
// missing; returns the public key.
std::string EnsureKeyPair(const std::string& dir);
std::string ReadSecretKey(const std::string& dir);

}  // namespace league
