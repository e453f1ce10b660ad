#pragma once
// The messages between a running door and its monitors (zqtool monitor, or any
// other front end), version 1. Every message is a frame: one byte of type, the
// payload length as two bytes little-endian, then the payload. docs/monitor-protocol.md
// describes the same layout for the writers of other front ends; change both together
// and raise kMonitorProtocolVersion when a message changes meaning.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/cell_screen.hpp"

namespace hw {

inline constexpr uint16_t kMonitorProtocolVersion = 1;

enum class MonitorMessage : uint8_t {
  kHello = 1,   // both ways: u16 version
  kStatus = 2,  // door to monitor: "name=value" lines about the node
  kScreen = 3,  // door to monitor: cursor, then runs of changed cells
  kKey = 4,     // monitor to door: u16 PC key code
  kBye = 5,     // either way: a reason, then the connection closes
};

inline constexpr size_t kFrameHeaderBytes = 3;
// No message needs more (a full screen is 4008 bytes): a frame is never made
// longer, and a reader takes none longer.
inline constexpr size_t kMaxFramePayload = 8192;
// The texts a door sends are cut to these, control bytes blanked: the caller's
// name as written for others (NameForOthers), the line's description, a reason.
inline constexpr size_t kMaxLineTextBytes = 64;
inline constexpr size_t kMaxReasonBytes = 200;

struct MonitorFrame {
  MonitorMessage type{};
  std::string payload;
};

// Splits a byte stream into frames; a stream whose frames are longer than the
// reader allows is broken for good (the other side is not speaking this protocol).
class FrameReader {
 public:
  explicit FrameReader(size_t maxPayload = kMaxFramePayload) : maxPayload_(maxPayload) {}
  void Feed(std::string_view bytes) { buf_.append(bytes); }
  std::optional<MonitorFrame> Next();
  bool Broken() const { return broken_; }

 private:
  std::string buf_;
  size_t maxPayload_;
  bool broken_ = false;
};

// What a monitor's listing shows of a node.
struct NodeStatus {
  int node = 0;
  std::string caller;  // CP437, as the drop file gave it
  int minutesLeft = 0;
  std::string line;  // the line kind: "local", "stdio", "COM1 38400", ...
  int minutesInDoor = 0;
  int duelNode = 0;  // the node this caller duels, 0 for none
  bool operator==(const NodeStatus&) const = default;
};

using ScreenWords = std::array<uint16_t, CellScreen::kCells>;

struct ScreenCursor {
  int row = 1, col = 1;
  bool visible = true;
  bool operator==(const ScreenCursor&) const = default;
};

std::string EncodeHello(uint16_t version = kMonitorProtocolVersion);
std::optional<uint16_t> DecodeHello(const MonitorFrame& frame);

std::string EncodeStatus(const NodeStatus& status);
std::optional<NodeStatus> DecodeStatus(const MonitorFrame& frame);

// The cells of now that differ from before (all of them when before is null, the
// frame then marked as a full screen), with the cursor. Empty when nothing
// differs and the cursor stayed.
std::string EncodeScreen(const ScreenWords& now, const ScreenWords* before,
                         const ScreenCursor& cursor, const ScreenCursor* cursorBefore);
// Applies a screen frame to the cells; false (and nothing applied) when the
// frame is malformed.
bool ApplyScreen(const MonitorFrame& frame, CellScreen& cells);

std::string EncodeKey(uint16_t keyCode);
std::optional<uint16_t> DecodeKey(const MonitorFrame& frame);

std::string EncodeBye(std::string_view reason);
std::string DecodeBye(const MonitorFrame& frame);

}  // namespace hw
