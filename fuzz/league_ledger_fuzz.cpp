// LEAGUE.LOG as any bytes, as a full disk or a hand edit may leave it: every
// player once (names without regard to case), each total made of whole rounds,
// names UTF-8 that a snapshot can carry.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_support.hpp"
#include "league/hub_merge.hpp"
#include "league/ledger_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hwfuzz::Input in(data, size);
  const std::string season = in.Byte() % 2 ? "2026-12" : std::string(in.Take(7));
  const auto totals = league::SeasonTotals(in.Rest(), season);
  std::set<std::string> names;
  for (const auto& p : totals.players) {
    hwfuzz::Check(names.insert(league::NameKey(p.name)).second, "a player counted twice");
    hwfuzz::Check(p.rounds >= 1 && p.points >= 0 && p.answered >= 0, "a total of no rounds");
    league::Snapshot s{"l", "2026-12", "1:2/3", 1, 0, 0, {p}};
    (void)league::ToJson(s).dump();  // throws on text that is not UTF-8
  }
  return 0;
}
