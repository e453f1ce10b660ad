// A received league file as any bytes: the envelope taken apart without trust,
// its payload read as a snapshot and as standings. What is accepted writes back
// to the same JSON, and its bulletins hold no control byte but the colours'.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "league/league_bulletin.hpp"
#include "league/league_error.hpp"
#include "league/league_format.hpp"

namespace {

void CheckBulletin(const std::string& text) {
  for (unsigned char c : text) {
    hwfuzz::Check(c >= 32 || c == '\r' || c == '\n' || c == 0x1b, "a control byte in a bulletin");
  }
}

template <typename Read>
void Payload(const nlohmann::json& j, Read read) {
  try {
    const auto value = read(j);
    hwfuzz::Check(league::ToJson(read(league::ToJson(value))) == league::ToJson(value),
                  "an accepted payload does not read back the same");
    if constexpr (std::is_same_v<decltype(value), const league::Standings>) {
      CheckBulletin(league::PlainBulletin(value, "1:2/3"));
      CheckBulletin(league::AnsiBulletin(value, "1:2/3"));
    }
  } catch (const league::LeagueError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string payload = bytes;
  try {
    payload = league::OpenEnvelope(bytes).payload;
  } catch (const league::LeagueError&) {
  }
  const nlohmann::json j = nlohmann::json::parse(payload, nullptr, false);
  if (j.is_discarded()) return 0;
  Payload(j, [](const nlohmann::json& v) { return league::SnapshotFromJson(v); });
  Payload(j, [](const nlohmann::json& v) { return league::StandingsFromJson(v); });
  return 0;
}
