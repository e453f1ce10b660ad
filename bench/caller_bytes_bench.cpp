// What reaches the caller's line: bytes for an echoed key, for keys and erases
// after an edit, for the round screen and for a whole scripted call, with the caller's terminal
// followed (trim 1) and with every text sent in full (trim 0). Figures only.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "bench_support.hpp"
#include "door/input.hpp"
#include "door/open_door.hpp"
#include "game/game_main.hpp"
#include "game/question_record.hpp"
#include "screen/text_output.hpp"
#include "support/door_harness.hpp"

namespace {

constexpr int kEchoColumnsBeforeNewLine = 70;

// Waits until the drain thread has taken everything the door wrote.
uint64_t SettledBytes(const hwbench::DrainedPty& pty) {
  uint64_t last = pty.Drained();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint64_t now = pty.Drained();
    if (now == last) return now;
    last = now;
  }
}

// Keys echoed at an answer prompt the way the input routine echoes them.
void BM_BytesPerEchoedKey(benchmark::State& state) {
  hwbench::DrainedPty pty;
  hw::FakeClock clock;
  auto door = hwbench::MakeDoor(clock, &pty);
  door->trimCallerOutput = state.range(0) != 0;
  hw::DoorSession& s = door->session;
  hw::DisplayText(*door, "YOUR ANSWER =====> ", {.fg = 11, .bg = 0, .row = 21, .col = 4});
  const uint64_t before = SettledBytes(pty);
  for (auto _ : state) {
    if (s.cursorColumn > kEchoColumnsBeforeNewLine) s.cursorColumn = 23;
    hw::DisplayText(*door, "x", {.fg = 3, .bg = 0});
  }
  state.counters["bytes_per_key"] =
      static_cast<double>(SettledBytes(pty) - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BytesPerEchoedKey)->Arg(0)->Arg(1);

// Keys typed at the answer prompt, some taken back and typed again, through the
// input routine itself. Counters, in the steady state after the first edit:
// bytes for each erase (BS, blank, BS at best) and for each key typed after the
// erases (the key alone at best).
void BM_BytesPerKeyAfterAnEdit(benchmark::State& state) {
  constexpr int kRun = 10, kStepMs = 100;
  for (auto _ : state) {
    hwtest::DoorHarness call;
    const std::string tail = call.WriteDoorSysSetup("JOHN DOE");
    call.Run([&] { hw::OpenDoor(call.Door(), tail); });
    call.Door().session.ansiGraphics = true;
    call.Door().session.ansiEnabled = true;
    call.Door().trimCallerOutput = state.range(0) != 0;
    int64_t at = call.Clock().ElapsedMs() + 1000;
    const auto typeAt = [&](const std::string& bytes) {
      call.CallerTypesAt(at, bytes);
      at += kStepMs;
    };
    const auto markAt = [&](size_t& mark) {
      call.Clock().At(at, [&] { mark = call.CallerReceived().size(); });
      at += kStepMs;
    };
    size_t edited = 0, erased = 0, retyped = 0;
    typeAt("abcdefghijklmnop");
    typeAt("\b");
    typeAt("q");
    markAt(edited);
    for (int i = 0; i < kRun; ++i) typeAt("\b");
    markAt(erased);
    for (int i = 0; i < kRun; ++i) typeAt("r");
    markAt(retyped);
    typeAt("\r");
    call.Run([&] {
      hw::GetInput(call.Door(), {.timeoutSeconds = 120,
                                 .echoFg = 3,
                                 .returnAtMax = 1,
                                 .prompt = "YOUR ANSWER =====> ",
                                 .promptFg = 11,
                                 .promptRow = 21,
                                 .promptCol = 4,
                                 .echo = 1});
    });
    state.counters["bytes_per_erase"] = static_cast<double>(erased - edited) / kRun;
    state.counters["bytes_per_key"] = static_cast<double>(retyped - erased) / kRun;
  }
}
BENCHMARK(BM_BytesPerKeyAfterAnEdit)->Arg(0)->Arg(1)->Iterations(1);

std::string Questions() {
  std::string file;
  for (int n = 1; n <= 5; ++n) {
    file += zq::EncodeQuestion({std::to_string(n),
                                "Which of these numbers is the number " + std::to_string(n) + "?",
                                {"one", "two", "three", "four"},
                                "A"});
  }
  return file;
}

// A remote call: the opening screens, the help screen, a round of answers, the
// top ten, the exit. Counters: bytes of the whole call and of the first round
// screen (from the menu choice to the answer prompt).
void BM_BytesOfAScriptedCall(benchmark::State& state) {
  for (auto _ : state) {
    hwtest::DoorHarness call;
    const std::string cfg = call.WriteDoorSysSetup("JOHN DOE");
    call.Dir().Write("SYSOP.CFG", "ANSI.BLT\r\nPLAIN.BLT\r\nx\r\nx\r\nx\r\nx\r\n");
    for (const char* screen : {"0001.DAT", "0002.DAT", "0005.DAT", "0006.DAT", "0009.DAT"}) {
      call.Dir().Write(screen, std::string("\x1b[1;33;44m[") + screen + "]\x1b[0m\r\n");
    }
    call.Dir().Write("HELP.DAT", "HELP\r\n");
    call.Dir().Write("ZQ.DAT", Questions());
    call.Door().trimCallerOutput = state.range(0) != 0;
    int64_t at = 10000;
    size_t roundStart = 0, roundShown = 0;
    for (const char* in : {"Y\r", "\r", "h\r", "\r", "1\r", "a", "b", "a", "c", "a", "V\r", "\r",
                           "\r", "Q\r", "E\r", "N"}) {
      if (std::string(in) == "1\r") {
        call.Clock().At(at - 1, [&] { roundStart = call.CallerReceived().size(); });
        call.Clock().At(at + 5000, [&] { roundShown = call.CallerReceived().size(); });
      }
      call.CallerTypesAt(at, in);
      at += 10000;
    }
    call.Run([&] { zq::GameMain(call.Door(), cfg); });
    state.counters["call_bytes"] = static_cast<double>(call.CallerReceived().size());
    state.counters["round_screen_bytes"] = static_cast<double>(roundShown - roundStart);
  }
}
BENCHMARK(BM_BytesOfAScriptedCall)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
