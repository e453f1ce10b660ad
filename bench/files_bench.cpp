// What the game's files cost: finding and saving a caller in a PLAYERS.DAT of
// 10 000 records (record by record, one read per record looked at), and the
// top-ten rewrite at the end of a call.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.hpp"
#include "bulletin/top_ten.hpp"
#include "game/player_file.hpp"
#include "game/player_record.hpp"
#include "game/trivia_state.hpp"
#include "platform/files.hpp"

namespace {

constexpr int kPlayers = 10000;
const hw::LocalTime kNow{1993, 11, 2, 10, 20, 0, 0};

std::string PlayerName(int n) { return "PLAYER NUMBER " + std::to_string(n); }

// PLAYERS.DAT with kPlayers records, written in one go.
void WritePlayers() {
  std::string file;
  file.reserve(kPlayers * zq::player_layout::kRecordSize);
  for (int n = 1; n <= kPlayers; ++n) {
    zq::PlayerRecord p;
    p.name = PlayerName(n);
    p.questionNumber = std::to_string(n % 175 + 1);
    p.reserved.fill("1");
    p.score = std::to_string(n * 10);
    p.date = "11-01-1993";
    file += zq::EncodePlayer(p);
  }
  hw::WriteFileAtomic("PLAYERS.DAT", file);
}

// Argument: the record the caller is at (kPlayers + 1: not in the file, so
// every record is read).
void BM_LoadPlayer(benchmark::State& state) {
  hwbench::ScratchDir dir;
  WritePlayers();
  const std::string name = PlayerName(static_cast<int>(state.range(0)));
  zq::TriviaState trivia;
  trivia.playerFilePath = "PLAYERS.DAT";
  for (auto _ : state) {
    zq::LoadPlayer(trivia, name);
    benchmark::DoNotOptimize(trivia.playerRecordNumber);
  }
  state.counters["records_read"] = static_cast<double>(std::min<int64_t>(state.range(0), kPlayers));
}
BENCHMARK(BM_LoadPlayer)->Arg(1)->Arg(kPlayers / 2)->Arg(kPlayers)->Unit(benchmark::kMicrosecond);

void BM_SavePlayer(benchmark::State& state) {
  hwbench::ScratchDir dir;
  WritePlayers();
  const std::string name = PlayerName(static_cast<int>(state.range(0)));
  zq::TriviaState trivia;
  trivia.playerFilePath = "PLAYERS.DAT";
  zq::LoadPlayer(trivia, name);
  trivia.scoreText = "4500";
  for (auto _ : state) zq::SavePlayer(trivia, name, kNow);
}
BENCHMARK(BM_SavePlayer)->Arg(1)->Arg(kPlayers / 2)->Arg(kPlayers)->Unit(benchmark::kMicrosecond);

void BM_WriteTopTen(benchmark::State& state) {
  hwbench::ScratchDir dir;
  hw::DoorSession session;
  session.programName = "ZQKWZ1";
  session.programTitle = "ZQ Trivia";
  session.userName = "JOHN CALLER";
  int32_t score = 0;
  for (auto _ : state) zq::WriteTopTen(session, kNow, score += 10);
}
BENCHMARK(BM_WriteTopTen)->Unit(benchmark::kMicrosecond);

}  // namespace
