// Any packet through the live nodes' decoders, as a door takes it from another
// node's socket. Whatever a decoder accepts holds no control byte and no text
// over its limit, and encodes back to a packet that decodes the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "monitor/node_protocol.hpp"
#include "platform/name_for_others.hpp"

namespace {

// Accepted text must already be what TextForOthers would make of it, so cleaning it again changes
// nothing.
bool Clean(std::string_view text, size_t limit) {
  return text.size() <= limit && hw::TextForOthers(text, limit) == text;
}

// Decodes, encodes and decodes again through the full packet decoder. It compares values rather
// than bytes, so a packet may encode differently as long as it means the same. A decoder that
// refuses the packet ends the check without a finding.
template <typename Decode, typename Encode>
void RoundTrip(const hw::NodePacket& packet, Decode decode, Encode encode) {
  const auto value = decode(packet);
  if (!value) return;
  const std::string again = encode(*value);
  hwfuzz::Check(again.size() <= hw::kMaxNodePacket, "an encoded packet longer than allowed");
  const auto back = hw::DecodeNodePacket(again);
  // back is tested before it is dereferenced. The comparison is between optionals and value is
  // known to be set, so a refused second decode also fails.
  hwfuzz::Check(back && decode(*back) == value, "a decoded packet encodes to another");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto packet = hw::DecodeNodePacket(bytes);
  if (!packet) return 0;
  // Oversized input has to be refused by the decoder, not accepted.
  hwfuzz::Check(bytes.size() <= hw::kMaxNodePacket, "a packet over the limit taken");
  // The same packet is offered to every decoder in turn, so no kind has to be worked out here.
  if (const auto p = hw::DecodePresence(*packet)) {
    hwfuzz::Check(Clean(p->caller, hw::kNameForOthersBytes), "a caller's name not cleaned");
  }
  if (const auto n = hw::DecodeNote(*packet)) {
    hwfuzz::Check(
        Clean(n->fromCaller, hw::kNameForOthersBytes) && Clean(n->text, hw::kMaxNoteBytes),
        "a line not cleaned");
  }
  if (const auto c = hw::DecodeChallenge(*packet)) {
    hwfuzz::Check(
        Clean(c->fromCaller, hw::kNameForOthersBytes) && c->questions.size() == hw::kDuelQuestions,
        "a challenge not cleaned or not of ten questions");
  }
  if (const auto a = hw::DecodeDuelAnswer(*packet)) {
    hwfuzz::Check(Clean(a->caller, hw::kNameForOthersBytes), "a duel answer's name not cleaned");
  }
  if (const auto p = hw::DecodeProgress(*packet)) {
    // The upper bound is inclusive because answered is a count, not an index: all questions
    // answered is valid.
    hwfuzz::Check(
        p->answered >= 0 && static_cast<size_t>(p->answered) <= hw::kDuelQuestions && p->ms >= 0,
        "progress out of range");
  }
  // These run for every kind, including receipts, which have no field check above.
  RoundTrip(*packet, hw::DecodePresence, hw::EncodePresence);
  RoundTrip(*packet, hw::DecodeNote, hw::EncodeNote);
  RoundTrip(*packet, hw::DecodeReceipt, hw::EncodeReceipt);
  RoundTrip(*packet, hw::DecodeChallenge, hw::EncodeChallenge);
  RoundTrip(*packet, hw::DecodeDuelAnswer, hw::EncodeDuelAnswer);
  RoundTrip(*packet, hw::DecodeProgress, hw::EncodeProgress);
  return 0;
}
