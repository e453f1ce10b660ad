// The web folder written again: the top ten alone (what the door adds to every
// top-ten rewrite) and with a list of 1 000 players at the doors, the largest
// page there is.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.hpp"
#include "web/web_folder.hpp"

namespace {

zq::WebBoard Board() {
  zq::WebBoard board{"The Bench BBS", "ZQ TRIVIA ", {2026, 3, 21, 14, 5, 9, 0}, {}, {}, {}};
  for (size_t i = 0; i < board.topTen.size(); ++i) {
    board.topTen[i] = {static_cast<int32_t>(1000 - i * 10),
                       "Player \xC9\xCD\xBB " + std::to_string(i)};
  }
  return board;
}

void BM_WebFolderTopTen(benchmark::State& state) {
  hwbench::ScratchDir dir;
  const zq::WebBoard board = Board();
  for (auto _ : state) zq::WriteWebFolder(dir.Path(), board, nullptr);
}
BENCHMARK(BM_WebFolderTopTen)->Unit(benchmark::kMicrosecond);

void BM_WebFolderWithPlayers(benchmark::State& state) {
  hwbench::ScratchDir dir;
  std::vector<zq::WebNode> nodes;
  for (int n = 1; n <= state.range(0); ++n)
    nodes.push_back({n, "Caller <" + std::to_string(n) + ">", n % 60});
  const zq::WebBoard board = Board();
  for (auto _ : state) zq::WriteWebNodes(dir.Path(), board, nodes, nullptr);
}
BENCHMARK(BM_WebFolderWithPlayers)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
