/*
 * Turns the monitor messages into bytes and back. Each encoder builds a payload and passes it to
 * Frame, which puts the header in front; on the receiving side FrameReader cuts the stream into
 * frames, and each decoder checks a frame's type before it uses the payload. A frame that does not
 * fit is reported through the return value. Screen frames can carry just differences, so they must
 * be applied in the order they were made, onto cells that hold the result of the earlier ones.
 */
#include "monitor/monitor_protocol.hpp"

#include <stdexcept>

#include "platform/errors.hpp"
#include "platform/little_endian.hpp"
#include "platform/name_for_others.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

constexpr size_t kScreenHeadBytes = 4;  // flags, cursor row, cursor column, cursor shown
constexpr size_t kRunHeadBytes = 4;     // first cell, cell count
constexpr uint8_t kFullScreenFlag = 1;
// Unchanged cells between two changed ones cost less sent along than a new run.
constexpr int kRunJoinGap = 2;

// A longer payload would wrap the two-byte length and its rest would read as
// frames of its own: every field is cut before it gets here.
std::string Frame(MonitorMessage type, std::string_view payload) {
  if (payload.size() > kMaxFramePayload) throw std::length_error("monitor frame too long");
  std::string frame(kFrameHeaderBytes, '\0');
  PutU8(frame, 0, static_cast<uint8_t>(type));
  PutU16(frame, 1, static_cast<uint16_t>(payload.size()));
  frame.append(payload);
  return frame;
}

std::string U16Payload(uint16_t value) {
  std::string payload(2, '\0');
  PutU16(payload, 0, value);
  return payload;
}

std::optional<uint16_t> U16Of(const MonitorFrame& frame, MonitorMessage type) {
  if (frame.type != type || frame.payload.size() != 2) return std::nullopt;
  return GetU16(frame.payload, 0);
}

// Takes the cells from first up to but not including end, low byte first. First 80 and end 83 make
// a head of 80 and 3 with six bytes after it.
void AppendRun(std::string& out, const ScreenWords& now, int first, int end) {
  std::string head(kRunHeadBytes, '\0');
  PutU16(head, 0, static_cast<uint16_t>(first));
  PutU16(head, 2, static_cast<uint16_t>(end - first));
  out += head;
  for (int i = first; i < end; ++i) {
    out += static_cast<char>(now[i] & 0xFF);
    out += static_cast<char>(now[i] >> 8);
  }
}

}  // namespace

// Gives one frame a call, so a caller repeats it until it returns nothing. Nothing means either
// that the rest of a frame has yet to arrive or that the stream is broken; Broken tells the two
// apart.
std::optional<MonitorFrame> FrameReader::Next() {
  if (broken_ || buf_.size() < kFrameHeaderBytes) return std::nullopt;
  const size_t length = GetU16(buf_, 1);
  // Judged from the header alone, so an oversized length ends the stream at once instead of being
  // waited for.
  if (length > maxPayload_) {
    broken_ = true;
    return std::nullopt;
  }
  if (buf_.size() < kFrameHeaderBytes + length) return std::nullopt;
  MonitorFrame frame{static_cast<MonitorMessage>(GetU8(buf_, 0)),
                     buf_.substr(kFrameHeaderBytes, length)};
  buf_.erase(0, kFrameHeaderBytes + length);
  return frame;
}

std::string EncodeHello(uint16_t version) {
  return Frame(MonitorMessage::kHello, U16Payload(version));
}

std::optional<uint16_t> DecodeHello(const MonitorFrame& frame) {
  return U16Of(frame, MonitorMessage::kHello);
}

std::string EncodeStatus(const NodeStatus& status) {
  const std::string text = "node=" + PlainNumber(status.node) + "\n" +
                           "caller=" + NameForOthers(status.caller) + "\n" +
                           "left=" + PlainNumber(status.minutesLeft) + "\n" +
                           "line=" + TextForOthers(status.line, kMaxLineTextBytes) + "\n" +
                           "in_door=" + PlainNumber(status.minutesInDoor) + "\n";
  // Only while the caller duels another node.
  const std::string duel =
      status.duelNode > 0 ? "duel=" + PlainNumber(status.duelNode) + "\n" : std::string();
  return Frame(MonitorMessage::kStatus, text + duel);
}

// Unknown names are skipped, so a later version may add fields.
std::optional<NodeStatus> DecodeStatus(const MonitorFrame& frame) {
  if (frame.type != MonitorMessage::kStatus) return std::nullopt;
  NodeStatus status;
  std::string_view rest = frame.payload;
  try {
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
      // The first equals sign splits the line, so a value may hold more of them: line=a=b gives
      // the value a=b.
      const size_t eq = line.find('=');
      if (eq == std::string_view::npos) continue;
      const std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
      if (name == "node") status.node = TextToInt32(value);
      if (name == "caller") status.caller = std::string(value);
      if (name == "left") status.minutesLeft = TextToInt32(value);
      if (name == "line") status.line = std::string(value);
      if (name == "in_door") status.minutesInDoor = TextToInt32(value);
      if (name == "duel") status.duelNode = TextToInt32(value);
    }
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
  return status;
}

std::string EncodeScreen(const ScreenWords& now, const ScreenWords* before,
                         const ScreenCursor& cursor, const ScreenCursor* cursorBefore) {
  std::string runs;
  for (int i = 0; i < CellScreen::kCells;) {
    if (before != nullptr && now[i] == (*before)[i]) {
      ++i;
      continue;
    }
    // A run grows over short gaps. With changes at cells 10, 13 and 17, the unchanged 11 and 12
    // are sent along and the run is 10 to 13; the three unchanged cells 14 to 16 end it, and 17
    // opens a new one. Runs therefore lie at least three cells apart, which keeps a frame of
    // differences within the size of a full one.
    const int first = i;
    int end = i + 1;
    for (int gap = 0; i + 1 < CellScreen::kCells && gap <= kRunJoinGap;) {
      ++i;
      if (before == nullptr || now[i] != (*before)[i]) {
        end = i + 1;
        gap = 0;
      } else {
        ++gap;
      }
    }
    AppendRun(runs, now, first, end);
    i = end;
  }
  if (runs.empty() && cursorBefore != nullptr && *cursorBefore == cursor) return {};
  std::string payload(kScreenHeadBytes, '\0');
  PutU8(payload, 0, before == nullptr ? kFullScreenFlag : 0);
  PutU8(payload, 1, static_cast<uint8_t>(cursor.row));
  PutU8(payload, 2, static_cast<uint8_t>(cursor.col));
  PutU8(payload, 3, cursor.visible ? 1 : 0);
  return Frame(MonitorMessage::kScreen, payload + runs);
}

bool ApplyScreen(const MonitorFrame& frame, CellScreen& cells) {
  const std::string& p = frame.payload;
  if (frame.type != MonitorMessage::kScreen || p.size() < kScreenHeadBytes) return false;
  // Checked whole before any cell changes.
  for (size_t at = kScreenHeadBytes; at < p.size();) {
    if (p.size() - at < kRunHeadBytes) return false;
    const size_t first = GetU16(p, at), count = GetU16(p, at + 2);
    // Both numbers are widened to size_t, so their sum cannot wrap past the check. With 2000
    // cells, a run from 1999 may hold one cell; a count of 2 makes 2001 and the frame is refused.
    if (first + count > CellScreen::kCells || p.size() - at - kRunHeadBytes < 2 * count) {
      return false;
    }
    at += kRunHeadBytes + 2 * count;
  }
  for (size_t at = kScreenHeadBytes; at < p.size();) {
    const int first = GetU16(p, at), count = GetU16(p, at + 2);
    at += kRunHeadBytes;
    for (int i = first; i < first + count; ++i, at += 2) {
      // Cells count from 0 along the rows, while WriteCell is given rows and columns from 1: with
      // 80 columns, cell 85 is row 2, column 6.
      cells.WriteCell(i / CellScreen::kCols + 1, i % CellScreen::kCols + 1, GetU8(p, at),
                      GetU8(p, at + 1));
    }
  }
  cells.SetCursor(GetU8(p, 1), GetU8(p, 2));
  cells.SetCursorVisible(GetU8(p, 3) != 0);
  return true;
}

std::string EncodeKey(uint16_t keyCode) { return Frame(MonitorMessage::kKey, U16Payload(keyCode)); }

std::optional<uint16_t> DecodeKey(const MonitorFrame& frame) {
  return U16Of(frame, MonitorMessage::kKey);
}

std::string EncodeBye(std::string_view reason) {
  return Frame(MonitorMessage::kBye, TextForOthers(reason, kMaxReasonBytes));
}

// An empty result can be a goodbye without a reason or a frame of another type; the frame's type
// tells which.
std::string DecodeBye(const MonitorFrame& frame) {
  return frame.type == MonitorMessage::kBye ? frame.payload : std::string{};
}

}  // namespace hw
