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
#include <vector>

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
  // A duel keeps its connection open: challenge, answer, then progress both
  // ways until both have answered every question or one side goes.
  kChallenge = 5,  // challenger to node: who challenges, the questions
  kReply = 6,      // node to challenger: accepted, declined or busy
  kProgress = 7,   // either way in a duel: the sender's last answer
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

// A duel's questions: record numbers in the question file, in the order asked.
inline constexpr size_t kDuelQuestions = 10;

struct DuelChallenge {
  int fromNode = 0;
  std::string fromCaller;
  std::vector<int> questions;  // kDuelQuestions record numbers, 1 and up
  bool operator==(const DuelChallenge&) const = default;
};

enum class DuelReply : uint8_t { kAccepted = 0, kDeclined = 1, kBusy = 2 };

struct DuelAnswer {
  DuelReply reply = DuelReply::kDeclined;
  std::string caller;  // who answers, as written for others
  bool operator==(const DuelAnswer&) const = default;
};

// After each answer, and as a keep-alive while a caller thinks: answered is
// how many questions the sender has answered (0 in a keep-alive before the
// first); right and ms are that last answer's.
struct DuelProgress {
  int answered = 0;
  bool right = false;
  int32_t ms = 0;
  bool operator==(const DuelProgress&) const = default;
};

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

std::string EncodeChallenge(const DuelChallenge& challenge);
std::optional<DuelChallenge> DecodeChallenge(const NodePacket& packet);
std::string EncodeDuelAnswer(const DuelAnswer& answer);
std::optional<DuelAnswer> DecodeDuelAnswer(const NodePacket& packet);
std::string EncodeProgress(const DuelProgress& progress);
std::optional<DuelProgress> DecodeProgress(const NodePacket& packet);

std::string_view ActivityName(NodeActivity activity);

}  // namespace hw
