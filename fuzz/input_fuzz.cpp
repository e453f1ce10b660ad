// GetInput, the door's line editor, on any keys: the options (length, return at
// the limit, echo, prompt place) from the first bytes, then the keys typed, one
// per pass (a 0 byte and the next one make an extended key). Every input ends
// (the text, the timeout, or the end of the call), the cursor on the screen
// and the text held no longer than the limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/input.hpp"
#include "fuzz_support.hpp"

namespace {

constexpr uint8_t kF5Scan = 0x3F;  // the sysop's shell: never from a fuzz input

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hwfuzz::Scratch::Get().Clear();
  hwfuzz::Input in(data, size);
  hwfuzz::LocalDoor local;
  hw::InputOptions opt;
  opt.maxLength = static_cast<int16_t>(static_cast<int8_t>(in.Byte()));
  opt.returnAtMax = in.Byte() & 1;
  opt.echo = in.Byte() & 1;
  opt.timeoutSeconds = 1 + in.Byte() % 30;
  opt.promptRow = static_cast<int16_t>(in.Byte() % 27);
  opt.promptCol = static_cast<int16_t>(in.Byte() % 82);
  opt.prompt = std::string(in.Take(in.Byte() % 100));
  while (!in.Empty()) {
    const uint8_t b = in.Byte();
    if (b != 0) {
      local.Keys().PushKey(std::string(1, static_cast<char>(b)));
      continue;
    }
    uint8_t scan = in.Byte();
    if (scan == kF5Scan) scan = 0;
    local.Keys().PushKey(std::string(1, '\0') + static_cast<char>(scan));
  }
  bool returned = false;
  hwfuzz::RunToEnd([&] {
    hw::GetInput(local.Door(), opt);
    returned = true;
  });
  local.CheckCursor();
  const std::string& text = local.Door().session.inputText;
  if (returned && opt.maxLength > 0 && text != "-1") {
    hwfuzz::Check(text.size() <= static_cast<size_t>(opt.maxLength), "the text passed its limit");
  }
  return 0;
}
