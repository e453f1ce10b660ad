// Terminal key bytes through the key decoder. Keys come out the same whether
// the bytes arrive at once or a few at a time; every key is a one-byte text or
// an extended key (NUL + scan code); nothing is left pending after a flush
// once every key has been taken.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "fuzz_support.hpp"

namespace {

void Drain(hw::KeyDecoder& decoder, std::vector<std::string>& keys) {
  // Each key takes at least one byte, so the loop is bounded by the input; a
  // decoder that kept returning keys would be caught by the size check.
  while (std::optional<std::string> key = decoder.Next()) {
    const bool plain = key->size() == 1;
    const bool extended = key->size() == 2 && (*key)[0] == '\0';
    hwfuzz::Check(plain || extended, "a key text that is neither one byte nor NUL + scan code");
    keys.push_back(std::move(*key));
    hwfuzz::Check(keys.size() <= 1 << 16, "more keys than bytes");
  }
}

std::vector<std::string> Decode(std::string_view bytes, size_t step) {
  hw::KeyDecoder decoder;
  std::vector<std::string> keys;
  for (size_t at = 0; at < bytes.size(); at += step) {
    decoder.Feed(bytes.substr(at, step));
    Drain(decoder, keys);
  }
  decoder.Flush();
  Drain(decoder, keys);
  hwfuzz::Check(!decoder.Pending(), "bytes left after a flush");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hwfuzz::Input in(data, size);
  const size_t step = 1 + in.Byte() % 5;
  const std::string_view bytes = in.Rest();
  const std::vector<std::string> whole = Decode(bytes, bytes.size() + 1);
  hwfuzz::Check(whole.size() <= bytes.size(), "more keys than bytes");
  hwfuzz::Check(Decode(bytes, step) == whole, "split bytes decoded to other keys");
  return 0;
}
