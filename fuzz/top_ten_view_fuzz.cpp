// The top-ten view as a caller reaches it (AskTopTen): ZQKWZ1.BUL, whose first
// line names the bulletin shown, and the bulletin, both made of the input. The
// first byte picks the offer ("Y": the caller is asked first) and the ANSI
// mode, the second the key answering the offer; then come the BUL file up to
// the first NUL and the bulletin. The name on the BUL's first line is kept to
// its last part, so the view reads only files in the scratch folder. The view
// ends in its screen or the door's run-time error, the cursor on the screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/pause_prompts.hpp"
#include "fuzz_support.hpp"
#include "platform/numbers.hpp"

namespace {

constexpr const char* kBulletin = "ZQKWZ1.BLT";

// The BUL file with the bulletin named in the scratch folder, and that name.
std::string Confined(std::string_view bul, std::string& name) {
  const size_t end = bul.find_first_of("\r\n");
  const std::string_view first = bul.substr(0, end);
  name = hwfuzz::ScratchName(first, kBulletin);
  if (name == first) return std::string(bul);
  return name + std::string(end == std::string_view::npos ? "" : bul.substr(end));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const hwfuzz::Scratch& scratch = hwfuzz::Scratch::Get();
  scratch.Clear();
  hwfuzz::Input in(data, size);
  hwfuzz::LocalDoor local;
  hw::Door& door = local.Door();
  const uint8_t mode = in.Byte();
  const uint8_t answer = in.Byte();
  std::string name;
  const std::string bul = Confined(in.TakeUntil('\0'), name);
  door.session.programName = "ZQKWZ1";
  door.session.ansiGraphics = (mode & 2) != 0;
  if ((mode & 4) == 0) scratch.Write("ZQKWZ1.BUL", bul);
  if (hw::Upper(name) != "ZQKWZ1.BUL") scratch.Write(name, in.Rest());
  local.Keys().PushKey(std::string(1, static_cast<char>(answer == 0 ? '\r' : answer)));
  local.Keys().PushKey("\r");
  hwfuzz::RunToEnd([&] { hw::AskTopTen(door, (mode & 1) != 0 ? "Y" : "N"); });
  local.CheckCursor();
  return 0;
}
