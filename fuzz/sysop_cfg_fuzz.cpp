// SYSOP.CFG as any bytes: the game reads its first lines at start-up and at the
// exit, and always gets as many lines as it asks for, or the door's error.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "game/sysop_cfg.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hwfuzz::Input in(data, size);
  const size_t count = 1 + in.Byte() % 6;
  hwfuzz::Scratch::Get().Write("SYSOP.CFG", in.Rest());
  hwfuzz::RunToEnd([&] {
    hwfuzz::Check(zq::ReadSysopCfg(count).size() == count,
                  "SYSOP.CFG gave the wrong number of lines");
  });
  return 0;
}
