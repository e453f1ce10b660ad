// The caller's byte stream through the telnet filter. A command split across
// reads must come out as if it had arrived in one read, the filter never adds
// bytes, and a stream without IAC passes untouched when NULs are kept.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "serial/telnet_input.hpp"

namespace {

constexpr char kIac = '\xff';

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hwfuzz::Input in(data, size);
  const bool crNul = in.Byte() & 1;
  const uint8_t split = in.Byte();
  const std::string stream(in.Rest());

  std::string whole;
  int state = 0;
  hw::StripTelnet(stream, state, crNul, whole);
  const int endState = state;

  std::string pieces;
  state = 0;
  const size_t step = 1 + split % 7;  // reads of 1 to 7 bytes
  for (size_t at = 0; at < stream.size(); at += step) {
    hw::StripTelnet(std::string_view(stream).substr(at, step), state, crNul, pieces);
  }
  hwfuzz::Check(pieces == whole, "a split read filtered differently");
  hwfuzz::Check(state == endState, "a split read ended in another state");
  hwfuzz::Check(whole.size() <= stream.size(), "the filter added bytes");
  if (!crNul && stream.find(kIac) == std::string::npos) {
    hwfuzz::Check(whole == stream, "bytes without IAC were changed");
  }
  return 0;
}
