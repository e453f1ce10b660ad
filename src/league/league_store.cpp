/*
 * Keeps the league folder's data on disk: JSON objects, the key pair and a log, and finds packets
 * in a directory. JSON and the secret key are read through one size-checked reader, so they share
 * its limit and its error type, and both they and the public key are replaced by atomic writes. A
 * fixed name pattern decides which directory entries count as packets. Trouble with JSON or keys
 * reaches the caller as an exception, while trouble with the log file is swallowed.
 */
#include "league/league_store.hpp"

#include <sys/random.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <regex>

#include "league/league_error.hpp"
#include "league/league_format.hpp"
#include "league/signature.hpp"
#include "platform/files.hpp"
#include "platform/name_for_others.hpp"

namespace league {

namespace fs = std::filesystem;

std::string ReadLeagueFile(const std::string& path) {
  // The length is looked up before the read, so a huge file is turned away without being loaded.
  const auto length = hw::FileLength(path);
  if (!length) throw LeagueError(path + ": not a readable file");
  if (*length > kMaxFileBytes) throw LeagueError(path + ": over 1 MiB");
  try {
    std::string bytes = hw::ReadWholeFile(path);
    // The file may have grown since its length was taken, so the limit is tested again on the
    // bytes in hand.
    if (bytes.size() > kMaxFileBytes) throw LeagueError(path + ": over 1 MiB");
    return bytes;
  } catch (const std::exception& e) {
    throw LeagueError(path + ": " + e.what());
  }
}

std::optional<nlohmann::json> ReadJsonFile(const std::string& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;
  const std::string bytes = ReadLeagueFile(path);
  // With exceptions off, bad JSON comes back as a discarded value, which the next line turns into
  // a LeagueError naming the path.
  nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw LeagueError(path + ": not a JSON object");
  return j;
}

void WriteJsonFile(const std::string& path, const nlohmann::json& j) {
  hw::WriteFileAtomic(path, j.dump(2) + "\n");
}

std::string RandomTag() {
  unsigned char b[4] = {};
  if (getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) {
    throw LeagueError("no random bytes for a packet name");
  }
  // Four bytes make eight digits, and the ninth place holds the terminating zero.
  char text[9];
  snprintf(text, sizeof text, "%02x%02x%02x%02x", b[0], b[1], b[2], b[3]);
  return text;
}

// The extension must carry its leading dot, which is cut off before it is compared with the
// captured kind: "zqs-ab.zqs.1" captures "zqs" and so matches ".zqs". The whole name has to fit
// the pattern, so a slash or a capital letter rules it out.
bool IsPacketName(const std::string& name, const std::string& extension) {
  static const std::regex kName(R"(zq[st]-[0-9a-z-]{1,80}\.(zq[st])(\.[0-9]{1,6})?)");
  std::smatch m;
  return std::regex_match(name, m, kName) && m[1] == extension.substr(1);
}

std::vector<std::string> PacketsIn(const std::string& dir, const std::string& extension) {
  std::vector<std::string> found;
  std::error_code ec;
  // A directory that cannot be opened gives an empty range here instead of an exception, so the
  // result is an empty list.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file(ec) && IsPacketName(entry.path().filename().string(), extension)) {
      found.push_back(entry.path().string());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string UtcStamp(int64_t utcSeconds) {
  const time_t t = static_cast<time_t>(utcSeconds);
  struct tm tm {};
  gmtime_r(&t, &tm);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

void LogLine(const std::string& logPath, const std::string& text) {
  // Lines name what came in (a file's name is the sender's choice): blanked of
  // control bytes, one stays one line and never drives the sysop's terminal.
  const std::string line = hw::TextForOthers(text, text.size());
  std::cerr << "zqtool: " << line << "\n";
  try {
    hw::AppendLine(logPath, UtcStamp(time(nullptr)) + " " + line);
  } catch (const std::exception&) {
  }
}

std::string PathIn(const std::string& dir, const std::string& name) { return dir + "/" + name; }

namespace {
constexpr const char* kSecretKeyFile = "secret.key";
constexpr const char* kPublicKeyFile = "public.key";
}  // namespace

std::string ReadSecretKey(const std::string& dir) {
  std::string key = ReadLeagueFile(PathIn(dir, kSecretKeyFile));
  // EnsureKeyPair ends the file with a newline, and the hex decoder accepts no length but the
  // exact one.
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' '))
    key.pop_back();
  return key;
}

std::string EnsureKeyPair(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::string publicKey;
  // An existing secret is kept and its public key derived from it, so public.key is rewritten to
  // match even if it was lost or altered.
  if (fs::exists(PathIn(dir, kSecretKeyFile))) {
    publicKey = PublicOf(ReadSecretKey(dir));
  } else {
    const KeyPair pair = NewKeyPair();
    hw::WriteFileAtomic(PathIn(dir, kSecretKeyFile), pair.secretHex + "\n");
    publicKey = pair.publicHex;
  }
  chmod(PathIn(dir, kSecretKeyFile).c_str(), 0600);
  hw::WriteFileAtomic(PathIn(dir, kPublicKeyFile), publicKey + "\n");
  return publicKey;
}

}  // namespace league
