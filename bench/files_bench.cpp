// What the game's files cost: a round start and a save for a caller in the last
// record of a PLAYERS.DAT of 1 000 to 1 000 000 records (the round start scans
// the file in blocks; the save reads the caller's record again and writes it),
// and the top-ten rewrite at the end of a call; the round start also from a
// cold page cache, and a new caller's save. Goals: a round start within 50 ms at
// a million records, a save within 1 ms at every size, a new caller's too.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "bench_support.hpp"
#include "bulletin/top_ten.hpp"
#include "game/player_file.hpp"
#include "game/player_record.hpp"
#include "game/question_file.hpp"
#include "game/question_record.hpp"
#include "game/trivia_state.hpp"
#include "platform/files.hpp"

namespace {

constexpr int kQuestions = 175;
const hw::LocalTime kNow{1993, 11, 2, 10, 20, 0, 0};

std::string PlayerName(int64_t n) { return "PLAYER NUMBER " + std::to_string(n); }

// PLAYERS.DAT with count records and a sample-sized ZQ.DAT, each written in one go.
void WriteInstallation(int64_t count) {
  std::string file;
  file.reserve(static_cast<size_t>(count) * zq::player_layout::kRecordSize);
  for (int64_t n = 1; n <= count; ++n) {
    zq::PlayerRecord p;
    p.name = PlayerName(n);
    p.questionNumber = std::to_string(n % kQuestions + 1);
    p.reserved.fill("1");
    p.score = std::to_string(n % 3000 * 10);
    p.date = "11-01-1993";
    file += zq::EncodePlayer(p);
  }
  hw::WriteFileAtomic("PLAYERS.DAT", file);
  std::string questions;
  for (int q = 1; q <= kQuestions; ++q) {
    questions += zq::EncodeQuestion(
        {std::to_string(q), "Question " + std::to_string(q), {"a", "b", "c", "d"}, "A"});
  }
  hw::WriteFileAtomic("ZQ.DAT", questions);
}

zq::TriviaState Trivia() {
  zq::TriviaState trivia;
  trivia.playerFilePath = "PLAYERS.DAT";
  trivia.questionFilePath = "ZQ.DAT";
  return trivia;
}

// Argument: records in the file; the caller is in the last one.
void BM_RoundStart(benchmark::State& state) {
  hwbench::ScratchDir dir;
  WriteInstallation(state.range(0));
  const std::string name = PlayerName(state.range(0));
  zq::TriviaState trivia = Trivia();
  for (auto _ : state) {
    zq::LoadPlayer(trivia, name);
    zq::LoadCurrentQuestion(trivia);
    benchmark::DoNotOptimize(trivia.playerRecordNumber);
  }
  if (trivia.playerRecordNumber != static_cast<uint32_t>(state.range(0))) {
    state.SkipWithError("the caller was not found in the last record");
  }
}

void BM_SavePlayer(benchmark::State& state) {
  hwbench::ScratchDir dir;
  WriteInstallation(state.range(0));
  const std::string name = PlayerName(state.range(0));
  zq::TriviaState trivia = Trivia();
  zq::LoadPlayer(trivia, name);
  for (auto _ : state) zq::SavePlayer(trivia, name, kNow);
  if (trivia.playerRecordNumber != static_cast<uint32_t>(state.range(0))) {
    state.SkipWithError("the caller was not saved in the last record");
  }
}

// The round start with PLAYERS.DAT out of the page cache before each one, as
// on a board whose file was not read for a while.
void BM_RoundStartColdCache(benchmark::State& state) {
  hwbench::ScratchDir dir;
  WriteInstallation(state.range(0));
  const std::string name = PlayerName(state.range(0));
  zq::TriviaState trivia = Trivia();
  for (auto _ : state) {
    state.PauseTiming();
    const int fd = open("PLAYERS.DAT", O_RDONLY | O_CLOEXEC);
    fdatasync(fd);  // only clean pages leave the cache
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
    state.ResumeTiming();
    zq::LoadPlayer(trivia, name);
    zq::LoadCurrentQuestion(trivia);
    benchmark::DoNotOptimize(trivia.playerRecordNumber);
  }
}

// A new caller's save: the round start found no record, and the save appends
// one (under the lock it looks only at records added since the load).
void BM_SaveNewPlayer(benchmark::State& state) {
  hwbench::ScratchDir dir;
  WriteInstallation(state.range(0));
  int64_t caller = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    zq::TriviaState trivia = Trivia();
    const std::string name = PlayerName(++caller);
    zq::LoadPlayer(trivia, name);
    state.ResumeTiming();
    zq::SavePlayer(trivia, name, kNow);
  }
}

void PlayerFileSizes(benchmark::internal::Benchmark* b) {
  for (int64_t records : {1000, 10000, 100000, 1000000}) b->Arg(records);
}
BENCHMARK(BM_RoundStart)->Apply(PlayerFileSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundStartColdCache)->Arg(1000000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlayer)->Apply(PlayerFileSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveNewPlayer)->Arg(1000000)->Iterations(50)->Unit(benchmark::kMicrosecond);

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
