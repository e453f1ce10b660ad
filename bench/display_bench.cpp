// What showing text costs: DisplayText of a coloured line to a caller on a pty
// and to a local-only door, the colour markup of the pause prompt, and the
// console device interpreting a 4 KB ANSI screen file.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.hpp"
#include "console/cell_screen.hpp"
#include "console/console_device.hpp"
#include "screen/colour_codes.hpp"
#include "screen/text_output.hpp"

namespace {

const std::string kQuestionLine = "Which planet of the solar system has the most moons?";
const std::string kPausePrompt = " Press (%}ENTER}) to Continue ";
constexpr size_t kScreenFileBytes = 4096;

// A screen file as a BBS sysop draws one: cleared screen, a double-line box in
// code page 437, positioned and coloured texts, cursor moves; cut at 4 KB.
std::string AnsiScreenFile() {
  const std::string esc = "\x1b[";
  std::string s =
      esc + "2J" + esc + "1;1H" + esc + "1;33;44m\xC9" + std::string(78, '\xCD') + "\xBB";
  int row = 2;
  while (s.size() < kScreenFileBytes) {
    const int r = 2 + (row - 2) % 22;
    s += esc + std::to_string(r) + ";1H" + esc + "1;33;44m\xBA" + esc + "0;3" +
         std::to_string(row % 8) + ";40m" + esc + "2C" + "Line " + std::to_string(row) +
         " of the opening screen: " + esc + "1;37mtrivia" + esc + "0m" + esc + "K" + esc +
         std::to_string(r) + ";80H" + esc + "1;33;44m\xBA\r\n";
    ++row;
  }
  s.resize(kScreenFileBytes);
  return s;
}

void BM_DisplayTextToPty(benchmark::State& state) {
  hwbench::DrainedPty pty;
  hw::FakeClock clock;
  auto door = hwbench::MakeDoor(clock, &pty);
  for (auto _ : state) {
    hw::DisplayText(*door, kQuestionLine, {.fg = 14, .bg = 1, .newlineAfter = 1});
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kQuestionLine.size()));
}
BENCHMARK(BM_DisplayTextToPty);

void BM_DisplayTextLocalOnly(benchmark::State& state) {
  hw::FakeClock clock;
  auto door = hwbench::MakeDoor(clock, nullptr);
  for (auto _ : state) {
    hw::DisplayText(*door, kQuestionLine, {.fg = 14, .bg = 1, .newlineAfter = 1});
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kQuestionLine.size()));
}
BENCHMARK(BM_DisplayTextLocalOnly);

void BM_DisplayTextColourCodesToPty(benchmark::State& state) {
  hwbench::DrainedPty pty;
  hw::FakeClock clock;
  auto door = hwbench::MakeDoor(clock, &pty);
  for (auto _ : state) {
    hw::DisplayText(*door, kPausePrompt, {.fg = 11, .bg = 0, .colourCodes = 1});
  }
}
BENCHMARK(BM_DisplayTextColourCodesToPty);

void BM_ApplyColourCodesPausePrompt(benchmark::State& state) {
  hw::FakeClock clock;
  auto door = hwbench::MakeDoor(clock, nullptr);
  for (auto _ : state) {
    benchmark::DoNotOptimize(hw::ApplyColourCodes(*door, kPausePrompt, 11, 0, false, false));
  }
}
BENCHMARK(BM_ApplyColourCodesPausePrompt);

void BM_ConsoleWriteScreenFile(benchmark::State& state) {
  const std::string screenFile = AnsiScreenFile();
  hw::CellScreen screen;
  hw::ConsoleDevice console(screen);
  for (auto _ : state) {
    console.Write(screenFile);
    benchmark::DoNotOptimize(screen.Version());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * screenFile.size()));
}
BENCHMARK(BM_ConsoleWriteScreenFile);

}  // namespace
