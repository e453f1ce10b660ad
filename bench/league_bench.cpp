// What the league costs. At the door: a saved round with the league off and on
// (the save and its ledger line), side by side; goal under 1 ms more. At the
// hub: a toss of 100 boards' snapshots of 1 000 players each, signatures
// checked (goal under 1 s), and the size of one 1 000-player snapshot (goal
// under 128 KiB).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_support.hpp"
#include "game/league_ledger.hpp"
#include "game/player_file.hpp"
#include "game/player_record.hpp"
#include "game/trivia_state.hpp"
#include "league/hub.hpp"
#include "league/league_format.hpp"
#include "league/league_store.hpp"
#include "league/signature.hpp"
#include "platform/files.hpp"

namespace {

const hw::LocalTime kNow{2026, 12, 20, 10, 20, 0, 0};
constexpr int64_t kUtcNow = 1797762000;  // 2026-12-20 10:20 UTC

// Argument: 0 league off, 1 on.
void BM_SavedRound(benchmark::State& state) {
  hwbench::ScratchDir dir;
  std::string file;
  for (int n = 1; n <= 1000; ++n) {
    file += zq::EncodePlayer(
        {"PLAYER " + std::to_string(n), "1", {"1", "1", "1", "1"}, "10", "12-01-2026"});
  }
  hw::WriteFileAtomic("PLAYERS.DAT", file);
  if (state.range(0)) {
    std::filesystem::create_directories("league");
    hw::WriteTextFileAtomic(zq::kLeagueLinkFile, {std::filesystem::absolute("league").string()});
  }
  zq::TriviaState trivia;
  trivia.playerFilePath = "PLAYERS.DAT";
  zq::LoadPlayer(trivia, "PLAYER 1000");
  for (auto _ : state) {
    zq::SavePlayer(trivia, "PLAYER 1000", kNow);
    zq::RecordLeagueRound(
        {.playerName = trivia.playerName, .points = 30, .answered = 4, .node = 1});
  }
  state.SetLabel(state.range(0) ? "league on" : "league off");
}
BENCHMARK(BM_SavedRound)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

std::vector<league::PlayerTotal> Players(int board) {
  std::vector<league::PlayerTotal> players;
  for (int n = 0; n < 1000; ++n) {
    players.push_back({"Player Number " + std::to_string(n) + " of " + std::to_string(board),
                       10 * (n % 997), n % 997 + 3, n % 50 + 1});
  }
  return players;
}

void BM_HubToss100Boards(benchmark::State& state) {
  hwbench::ScratchDir dir;
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::create_directories("in");
  league::InitHub(here + "/hub", {"zq", "99:1/1", here + "/outbound", 99, here + "/in", 3});
  std::vector<league::RosterBoard> roster;
  std::vector<std::string> files;
  size_t largest = 0;
  for (int b = 0; b < 100; ++b) {
    const league::KeyPair key = league::NewKeyPair();
    const std::string address = "99:1/" + std::to_string(100 + b);
    roster.push_back({address, key.publicHex, "active", 'h', {}});
    league::Snapshot s{"zq", "2026-12", address, 1, kUtcNow, 0, Players(b)};
    files.push_back(league::Seal(league::kSnapshotKind, address, league::ToJson(s), key.secretHex));
    largest = std::max(largest, files.back().size());
  }
  league::SaveRoster(here + "/hub", roster);
  uint64_t seq = 1;
  for (auto _ : state) {
    state.PauseTiming();
    ++seq;
    for (size_t b = 0; b < files.size(); ++b) {
      // Each round a newer snapshot, so every one is taken.
      std::string f = files[b];
      hw::WriteFileAtomic(
          here + "/in/zqs-" + std::to_string(b) + "-" + std::to_string(seq) + ".zqs", f);
    }
    std::filesystem::remove_all(here + "/hub/kept");
    state.ResumeTiming();
    league::TossHub(here + "/hub", kUtcNow);
  }
  state.counters["snapshot_KiB"] = static_cast<double>(largest) / 1024.0;
}
BENCHMARK(BM_HubToss100Boards)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
