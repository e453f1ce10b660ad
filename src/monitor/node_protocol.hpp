#pragma once
// The messages between the doors of one board's nodes ("live nodes"), version
// 1. Each message is one SOCK_SEQPACKET packet: a byte of version, a byte of
// type, then the type's fields, little-endian; a packet is never longer than
// kMaxNodePacket and every decoder checks the length of every field.
// docs/node-protocol.md describes the same layout for other writers; change
// both together and raise kNodeProtocolVersion when a message changes meaning.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hw {

inline constexpr uint8_t kNodeProtocolVersion = 1;
inline constexpr size_t kMaxNodePacket = 512;
inline constexpr size_t kNodeHeaderBytes = 2;
// A line from one caller to another, and the caller's name as others see it.
inline constexpr size_t kMaxNoteBytes = 160;

enum class NodeMessage : uint8_t {
  kWho = 1,       // asker to node: nothing; answered by kPresence
  kPresence = 2,  // node to asker: who plays there and what they do
  kNote = 3,      // sender to node: a line for the caller; answered by kReceipt
  kReceipt = 4,   // node to sender: what became of the line
};

enum class NodeActivity : uint8_t { kMenu = 0, kRound = 1, kDuel = 2 };

struct NodePresence {
  int node = 0;
  std::string caller;  // CP437, as written for others
  NodeActivity activity = NodeActivity::kMenu;
  bool notesOff = false;  // the caller turned lines from others off
  int question = 0;       // the question on screen in a round, 0 elsewhere
  int32_t score = 0;
  bool operator==(const NodePresence&) const = default;
};

struct NodeNote {
  int fromNode = 0;
  std::string fromCaller;
  bool toAll = false;
  std::string text;
  bool operator==(const NodeNote&) const = default;
};

enum class NoteReceipt : uint8_t { kShown = 0, kNotesOff = 1, kInboxFull = 2 };

struct NodePacket {
  NodeMessage type{};
  std::string fields;
};

// The packet's version and type, nullopt when it is too short, too long or of
// another version.
std::optional<NodePacket> DecodeNodePacket(std::string_view packet);

std::string EncodeWho();
std::string EncodePresence(const NodePresence& presence);
std::optional<NodePresence> DecodePresence(const NodePacket& packet);
// The texts are blanked of control bytes and cut to their limits here, and
// again by the decoder: neither side trusts the other's.
std::string EncodeNote(const NodeNote& note);
std::optional<NodeNote> DecodeNote(const NodePacket& packet);
std::string EncodeReceipt(NoteReceipt receipt);
std::optional<NoteReceipt> DecodeReceipt(const NodePacket& packet);

std::string_view ActivityName(NodeActivity activity);

}  // namespace hw
