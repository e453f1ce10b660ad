// ShowFile and ShowAnsiFile on any screen file (as the bulletins the top-ten
// view shows, or the sysop's own screens): the mode bytes first, then a few
// keys the sysop presses while it shows, then the file. Each display ends, the
// cursor on the screen.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/file_display.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hwfuzz::Scratch::Get().Clear();
  hwfuzz::Input in(data, size);
  hwfuzz::LocalDoor local;
  const uint8_t which = in.Byte();
  const int16_t after = static_cast<int16_t>(in.Byte() % 4);
  const int16_t other = static_cast<int16_t>(in.Byte() % 4);
  for (int keys = in.Byte() % 4; keys > 0; --keys) {
    const uint8_t key = in.Byte();
    local.Keys().PushKey(std::string(1, static_cast<char>(key == 0 ? '\r' : key)));
  }
  hwfuzz::Scratch::Get().Write("SCREEN.DAT", in.Rest());
  local.Door().session.ansiGraphics = (which & 2) != 0;
  hwfuzz::RunToEnd([&] {
    if (which & 1) {
      hw::ShowAnsiFile(local.Door(), "SCREEN.DAT", after, other);
    } else {
      hw::ShowFile(local.Door(), "SCREEN.DAT", after, other);
    }
  });
  local.CheckCursor();
  return 0;
}
