// The door's start-up on any command tail and door configuration file: the
// tail is the first line of the input (the configuration's path made to name
// the scratch file unless the tail says LOCAL), the rest the configuration
// file, whose drop-file line may name any of the drop files the scratch folder
// holds. Start-up ends in a session, the door's messages or its run-time error.
// The FOSSIL switch is taken out of the tail: it would make the fuzzer's own
// standard input and output the caller's line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/open_door.hpp"
#include "fuzz_support.hpp"
#include "platform/numbers.hpp"

namespace {

std::string WithoutFossil(std::string tail) {
  for (size_t at = hw::Upper(tail).find("FD"); at != std::string::npos;
       at = hw::Upper(tail).find("FD", at)) {
    tail[at] = 'X';
  }
  return tail;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hwfuzz::Scratch::Get().Clear();
  hwfuzz::Input in(data, size);
  const std::string_view all = in.Rest();
  const size_t newline = all.find('\n');
  std::string tail = WithoutFossil(std::string(all.substr(0, newline)));
  const std::string_view config = newline == std::string_view::npos ? "" : all.substr(newline + 1);
  const hwfuzz::Scratch& scratch = hwfuzz::Scratch::Get();
  scratch.Write("NODE.CFG", config);
  scratch.Write("DOOR.SYS", "COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\n");
  hwfuzz::LocalDoor local;
  local.Door().session = {};
  if (tail.find(' ') == std::string::npos && hw::Upper(tail).find("LOCAL") == std::string::npos) {
    tail = "NODE.CFG " + tail;
  }
  hwfuzz::RunToEnd([&] { hw::OpenDoor(local.Door(), tail); });
  local.CheckCursor();
  return 0;
}
