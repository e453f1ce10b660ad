// The caller's byte stream through the telnet filter. A command split across
// reads must come out as if it had arrived in one read, with the same answers;
// the filter never adds bytes, a stream without IAC or CR passes untouched, and
// no option is answered twice with the same verb.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "fuzz_support.hpp"
#include "serial/telnet_input.hpp"

namespace {

constexpr char kIac = '\xff';

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hwfuzz::Input in(data, size);
  const bool negotiate = in.Byte() & 1;
  const uint8_t split = in.Byte();
  const std::string stream(in.Rest());

  std::string whole;
  hw::TelnetInput one(negotiate);
  one.Offers();
  one.Feed(stream, whole);
  const std::string replies = one.TakeReplies();

  std::string pieces, pieceReplies;
  hw::TelnetInput split_reads(negotiate);
  split_reads.Offers();
  const size_t step = 1 + split % 7;  // reads of 1 to 7 bytes
  for (size_t at = 0; at < stream.size(); at += step) {
    split_reads.Feed(std::string_view(stream).substr(at, step), pieces);
    pieceReplies += split_reads.TakeReplies();
  }
  hwfuzz::Check(pieces == whole, "a split read filtered differently");
  hwfuzz::Check(pieceReplies == replies, "a split read was answered differently");
  hwfuzz::Check(whole.size() <= stream.size(), "the filter added bytes");
  hwfuzz::Check(negotiate || replies.empty(), "answered with negotiation off");
  if (stream.find(kIac) == std::string::npos && stream.find('\r') == std::string::npos) {
    hwfuzz::Check(whole == stream, "bytes without IAC or CR were changed");
  }
  std::map<std::string, int> seen;
  hwfuzz::Check(replies.size() % 3 == 0, "a reply is not three bytes");
  for (size_t at = 0; at + 3 <= replies.size(); at += 3) {
    hwfuzz::Check(++seen[replies.substr(at, 3)] == 1, "the same answer sent twice");
  }
  return 0;
}
