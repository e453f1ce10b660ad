// ZQOPTS.CFG as any bytes: the game either takes options inside their ranges,
// every pack a plain name of its own folder, or stops with an error naming the
// file and the line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "game/game_options.hpp"
#include "platform/errors.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hwfuzz::Input in(data, size);
  hwfuzz::Scratch::Get().Write("ZQOPTS.CFG", in.Rest());
  hwfuzz::RunToEnd([&] {
    try {
      const zq::GameOptions o = zq::ReadGameOptions();
      hwfuzz::Check(o.packs.size() <= zq::kMaxPacks, "more packs than the list holds");
      for (const zq::QuestionPack& p : o.packs) {
        hwfuzz::Check(!p.file.empty() && p.file.find_first_of("/\\:") == std::string::npos,
                      "a pack outside the game's folder");
        hwfuzz::Check(p.minLevel >= 0, "a pack level below 0");
      }
      hwfuzz::Check(o.answerSeconds >= 1 && o.answerSeconds <= 3600, "answer time out of range");
      hwfuzz::Check(o.questionsPerDay >= 0 && o.roundsPerDay >= 0, "a daily limit below 0");
    } catch (const hw::RuntimeError& e) {
      hwfuzz::Check((e.number != 2 && e.number != 5) || e.detail.starts_with("ZQOPTS.CFG line "),
                    "a fault of the options file that names no line");
      throw;
    }
  });
  return 0;
}
