#include "monitor/node_protocol.hpp"

#include <algorithm>

#include "platform/little_endian.hpp"
#include "platform/name_for_others.hpp"

namespace hw {
namespace {

// Presence: node u16, activity u8, flags u8, question u16, score i32, then the
// caller's name as a byte of length and the bytes.
constexpr size_t kPresenceFixedBytes = 10;
// Note: node u16, flags u8, name length u8 and name, text length u8 and text.
constexpr size_t kNoteFixedBytes = 3;
// Challenge: node u16, name length u8 and name, count u8, count u16 records.
constexpr size_t kChallengeFixedBytes = 2;
// Progress: answered u8, right u8 (0 or 1), ms i32.
constexpr size_t kProgressBytes = 6;
// No answer is timed longer than a day (a sender's clock gone wrong).
constexpr int32_t kMaxAnswerMs = 86'400'000;
constexpr uint8_t kNotesOffFlag = 1, kToAllFlag = 1;

std::string Packet(NodeMessage type, std::string_view fields) {
  std::string packet(kNodeHeaderBytes, '\0');
  PutU8(packet, 0, kNodeProtocolVersion);
  PutU8(packet, 1, static_cast<uint8_t>(type));
  packet.append(fields);
  return packet;
}

// A byte of length, then the text (cut to limit, never above 255).
void PutShortText(std::string& out, std::string_view text, size_t limit) {
  const std::string shown = TextForOthers(text, limit);
  out += static_cast<char>(shown.size());
  out += shown;
}

// Reads a length-prefixed text at *at within limit; nullopt when it would run
// past the packet or the limit.
std::optional<std::string> GetShortText(std::string_view fields, size_t* at, size_t limit) {
  if (*at >= fields.size()) return std::nullopt;
  const size_t length = GetU8(fields, *at);
  if (length > limit || fields.size() - *at - 1 < length) return std::nullopt;
  std::string text = TextForOthers(fields.substr(*at + 1, length), limit);
  *at += 1 + length;
  return text;
}

}  // namespace

std::optional<NodePacket> DecodeNodePacket(std::string_view packet) {
  if (packet.size() < kNodeHeaderBytes || packet.size() > kMaxNodePacket) return std::nullopt;
  if (GetU8(packet, 0) != kNodeProtocolVersion) return std::nullopt;
  return NodePacket{static_cast<NodeMessage>(GetU8(packet, 1)),
                    std::string(packet.substr(kNodeHeaderBytes))};
}

std::string EncodeWho() { return Packet(NodeMessage::kWho, {}); }

std::string EncodePresence(const NodePresence& p) {
  std::string fields(kPresenceFixedBytes, '\0');
  PutU16(fields, 0, static_cast<uint16_t>(p.node));
  PutU8(fields, 2, static_cast<uint8_t>(p.activity));
  PutU8(fields, 3, p.notesOff ? kNotesOffFlag : 0);
  PutU16(fields, 4, static_cast<uint16_t>(p.question));
  PutI32(fields, 6, p.score);
  PutShortText(fields, p.caller, kNameForOthersBytes);
  return Packet(NodeMessage::kPresence, fields);
}

std::optional<NodePresence> DecodePresence(const NodePacket& packet) {
  const std::string& f = packet.fields;
  if (packet.type != NodeMessage::kPresence || f.size() < kPresenceFixedBytes) return std::nullopt;
  const uint8_t activity = GetU8(f, 2);
  if (activity > static_cast<uint8_t>(NodeActivity::kDuel)) return std::nullopt;
  size_t at = kPresenceFixedBytes;
  std::optional<std::string> caller = GetShortText(f, &at, kNameForOthersBytes);
  if (!caller || at != f.size()) return std::nullopt;
  return NodePresence{.node = GetU16(f, 0),
                      .caller = std::move(*caller),
                      .activity = static_cast<NodeActivity>(activity),
                      .notesOff = (GetU8(f, 3) & kNotesOffFlag) != 0,
                      .question = GetU16(f, 4),
                      .score = GetI32(f, 6)};
}

std::string EncodeNote(const NodeNote& note) {
  std::string fields(kNoteFixedBytes, '\0');
  PutU16(fields, 0, static_cast<uint16_t>(note.fromNode));
  PutU8(fields, 2, note.toAll ? kToAllFlag : 0);
  PutShortText(fields, note.fromCaller, kNameForOthersBytes);
  PutShortText(fields, note.text, kMaxNoteBytes);
  return Packet(NodeMessage::kNote, fields);
}

std::optional<NodeNote> DecodeNote(const NodePacket& packet) {
  const std::string& f = packet.fields;
  if (packet.type != NodeMessage::kNote || f.size() < kNoteFixedBytes) return std::nullopt;
  size_t at = kNoteFixedBytes;
  std::optional<std::string> caller = GetShortText(f, &at, kNameForOthersBytes);
  if (!caller) return std::nullopt;
  std::optional<std::string> text = GetShortText(f, &at, kMaxNoteBytes);
  if (!text || at != f.size()) return std::nullopt;
  return NodeNote{.fromNode = GetU16(f, 0),
                  .fromCaller = std::move(*caller),
                  .toAll = (GetU8(f, 2) & kToAllFlag) != 0,
                  .text = std::move(*text)};
}

std::string EncodeReceipt(NoteReceipt receipt) {
  return Packet(NodeMessage::kReceipt, std::string(1, static_cast<char>(receipt)));
}

std::optional<NoteReceipt> DecodeReceipt(const NodePacket& packet) {
  if (packet.type != NodeMessage::kReceipt || packet.fields.size() != 1) return std::nullopt;
  const uint8_t receipt = GetU8(packet.fields, 0);
  if (receipt > static_cast<uint8_t>(NoteReceipt::kInboxFull)) return std::nullopt;
  return static_cast<NoteReceipt>(receipt);
}

std::string EncodeChallenge(const DuelChallenge& c) {
  std::string fields(kChallengeFixedBytes, '\0');
  PutU16(fields, 0, static_cast<uint16_t>(c.fromNode));
  PutShortText(fields, c.fromCaller, kNameForOthersBytes);
  const size_t count = std::min(c.questions.size(), kDuelQuestions);
  fields += static_cast<char>(count);
  for (size_t i = 0; i < count; ++i) {
    std::string record(2, '\0');
    PutU16(record, 0, static_cast<uint16_t>(c.questions[i]));
    fields += record;
  }
  return Packet(NodeMessage::kChallenge, fields);
}

std::optional<DuelChallenge> DecodeChallenge(const NodePacket& packet) {
  const std::string& f = packet.fields;
  if (packet.type != NodeMessage::kChallenge || f.size() < kChallengeFixedBytes) {
    return std::nullopt;
  }
  size_t at = kChallengeFixedBytes;
  std::optional<std::string> caller = GetShortText(f, &at, kNameForOthersBytes);
  if (!caller || at >= f.size()) return std::nullopt;
  const size_t count = GetU8(f, at++);
  if (count != kDuelQuestions || f.size() - at != 2 * count) return std::nullopt;
  DuelChallenge c{.fromNode = GetU16(f, 0), .fromCaller = std::move(*caller), .questions = {}};
  for (size_t i = 0; i < count; ++i, at += 2) {
    const int record = GetU16(f, at);
    if (record < 1) return std::nullopt;
    c.questions.push_back(record);
  }
  return c;
}

std::string EncodeDuelAnswer(const DuelAnswer& answer) {
  std::string fields(1, static_cast<char>(answer.reply));
  PutShortText(fields, answer.caller, kNameForOthersBytes);
  return Packet(NodeMessage::kReply, fields);
}

std::optional<DuelAnswer> DecodeDuelAnswer(const NodePacket& packet) {
  const std::string& f = packet.fields;
  if (packet.type != NodeMessage::kReply || f.empty()) return std::nullopt;
  const uint8_t reply = GetU8(f, 0);
  if (reply > static_cast<uint8_t>(DuelReply::kBusy)) return std::nullopt;
  size_t at = 1;
  std::optional<std::string> caller = GetShortText(f, &at, kNameForOthersBytes);
  if (!caller || at != f.size()) return std::nullopt;
  return DuelAnswer{.reply = static_cast<DuelReply>(reply), .caller = std::move(*caller)};
}

std::string EncodeProgress(const DuelProgress& p) {
  std::string fields(kProgressBytes, '\0');
  PutU8(fields, 0, static_cast<uint8_t>(p.answered));
  PutU8(fields, 1, p.right ? 1 : 0);
  PutI32(fields, 2, p.ms);
  return Packet(NodeMessage::kProgress, fields);
}

std::optional<DuelProgress> DecodeProgress(const NodePacket& packet) {
  const std::string& f = packet.fields;
  if (packet.type != NodeMessage::kProgress || f.size() != kProgressBytes) return std::nullopt;
  const uint8_t answered = GetU8(f, 0), right = GetU8(f, 1);
  const int32_t ms = GetI32(f, 2);
  if (answered > kDuelQuestions || right > 1 || ms < 0 || ms > kMaxAnswerMs) return std::nullopt;
  return DuelProgress{.answered = answered, .right = right == 1, .ms = ms};
}

std::string_view ActivityName(NodeActivity activity) {
  switch (activity) {
    case NodeActivity::kRound:
      return "round";
    case NodeActivity::kDuel:
      return "duel";
    case NodeActivity::kMenu:
      break;
  }
  return "menu";
}

}  // namespace hw
