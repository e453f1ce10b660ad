// The monitor messages: what the door encodes a monitor decodes to the same
// screen and status, split however the stream arrives, and malformed frames
// change nothing.
#include "monitor/monitor_protocol.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "platform/name_for_others.hpp"

namespace hw {
namespace {

std::vector<MonitorFrame> ReadAll(const std::string& stream, size_t chunk) {
  FrameReader reader;
  std::vector<MonitorFrame> frames;
  for (size_t at = 0; at < stream.size(); at += chunk) {
    reader.Feed(std::string_view(stream).substr(at, chunk));
    while (auto frame = reader.Next()) frames.push_back(*frame);
  }
  EXPECT_FALSE(reader.Broken());
  return frames;
}

TEST(MonitorProtocol, ScreenUpdatesRebuildTheDoorsScreenWhateverTheSplit) {
  std::mt19937 random(7);
  CellScreen door, monitor;
  ScreenWords before = door.Copy();
  ScreenCursor cursorBefore{};
  std::string stream = EncodeScreen(before, nullptr, cursorBefore, nullptr);
  for (int step = 0; step < 40; ++step) {
    // Scattered cells, a whole row, and the status rows all change at times.
    for (int n = 0; n < 30; ++n) {
      door.WriteCell(1 + random() % 25, 1 + random() % 80, static_cast<uint8_t>(random()),
                     static_cast<uint8_t>(random()));
    }
    if (step % 7 == 0) door.WriteText(24, 1, std::string(80, 'x' + step % 3), 0x70);
    door.SetCursor(1 + step % 25, 1 + (step * 3) % 80);
    door.SetCursorVisible(step % 2 == 0);
    const ScreenWords now = door.Copy();
    const ScreenCursor cursor{door.CursorRow(), door.CursorCol(), door.CursorVisible()};
    stream += EncodeScreen(now, &before, cursor, &cursorBefore);
    before = now;
    cursorBefore = cursor;
  }
  for (size_t chunk : {size_t{1}, size_t{5}, size_t{4096}}) {
    monitor = CellScreen();
    for (const MonitorFrame& frame : ReadAll(stream, chunk)) {
      ASSERT_TRUE(ApplyScreen(frame, monitor));
    }
    EXPECT_EQ(monitor.Copy(), door.Copy()) << "chunk " << chunk;
    EXPECT_EQ(monitor.CursorRow(), door.CursorRow());
    EXPECT_EQ(monitor.CursorCol(), door.CursorCol());
    EXPECT_EQ(monitor.CursorVisible(), door.CursorVisible());
  }
  // Nothing changed: nothing to send.
  EXPECT_EQ(EncodeScreen(before, &before, cursorBefore, &cursorBefore), "");
}

TEST(MonitorProtocol, MalformedScreenFramesChangeNoCell) {
  const std::string head("\x00\x01\x01\x01", 4);
  const std::vector<std::string> bad = {
      "",                                 // no cursor
      head + std::string("\x00\x00", 2),  // run head cut short
      head + std::string("\xcf\x07\x02\x00"
                         "A\x07",
                         6),  // run past cell 2000
      head + std::string("\x00\x00\x02\x00"
                         "A\x07",
                         6),  // fewer cells than counted
  };
  for (const std::string& payload : bad) {
    CellScreen cells;
    cells.WriteCell(1, 1, 'Z', 0x07);
    const auto before = cells.Copy();
    EXPECT_FALSE(ApplyScreen({MonitorMessage::kScreen, payload}, cells)) << payload.size();
    EXPECT_EQ(cells.Copy(), before);
  }
  EXPECT_FALSE(ApplyScreen({MonitorMessage::kKey, head}, *std::make_unique<CellScreen>()));
}

TEST(MonitorProtocol, StatusHelloKeyAndByeRoundTrip) {
  const NodeStatus status{.node = 12,
                          .caller = "JOHN\nline=forged",  // a line end cannot forge a field
                          .minutesLeft = -3,
                          .line = "COM1 38400",
                          .minutesInDoor = 1090,
                          .duelNode = 4};
  const std::string stream = EncodeHello() + EncodeStatus(status) + EncodeKey(uint16_t{0x4200}) +
                             EncodeBye("the call has ended");
  const auto frames = ReadAll(stream, 2);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(DecodeHello(frames[0]), kMonitorProtocolVersion);
  const auto decoded = DecodeStatus(frames[1]);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->caller, "JOHN line=forged");
  EXPECT_EQ(decoded->line, "COM1 38400");
  EXPECT_EQ(decoded->duelNode, 4);
  EXPECT_EQ(decoded->node, 12);
  EXPECT_EQ(decoded->minutesLeft, -3);
  EXPECT_EQ(decoded->minutesInDoor, 1090);
  EXPECT_EQ(DecodeKey(frames[2]), uint16_t{0x4200});
  EXPECT_EQ(DecodeBye(frames[3]), "the call has ended");
  // A frame of the wrong type is not taken for another.
  EXPECT_FALSE(DecodeKey(frames[0]));
  EXPECT_FALSE(DecodeHello(frames[2]));
}

TEST(MonitorProtocol, AFrameLongerThanTheReaderAllowsBreaksTheStream) {
  FrameReader reader(16);
  reader.Feed(EncodeBye(std::string(17, 'x')));
  EXPECT_FALSE(reader.Next());
  EXPECT_TRUE(reader.Broken());
}

// Texts of any length (a caller's name is whatever the BBS record holds) give
// one well-formed frame each, cut, with no bytes left over to pose as frames.
TEST(MonitorProtocol, HugeTextsAreCutToFramesThatReadBackWhole) {
  const std::string forged = EncodeKey(kKeyF5) + EncodeBye("forged");
  std::string name(65509, 'N');
  name.replace(70000 % name.size(), forged.size(), forged);
  name.replace(65509 - forged.size(), forged.size(), forged);
  const NodeStatus status{.node = 1, .caller = name, .line = std::string(70000, 'L') + forged};
  const std::string stream = EncodeStatus(status) + EncodeBye(name) + EncodeHello();
  FrameReader reader;
  reader.Feed(stream);
  std::vector<MonitorFrame> frames;
  while (auto frame = reader.Next()) frames.push_back(*frame);
  EXPECT_FALSE(reader.Broken());
  ASSERT_EQ(frames.size(), 3u);
  const auto decoded = DecodeStatus(frames[0]);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->caller, std::string(kNameForOthersBytes, 'N'));
  EXPECT_EQ(decoded->line, std::string(kMaxLineTextBytes, 'L'));
  EXPECT_EQ(DecodeBye(frames[1]), std::string(kMaxReasonBytes, 'N'));
  EXPECT_EQ(DecodeHello(frames[2]), kMonitorProtocolVersion);
  // Control bytes of a reason are blanked like a name's.
  const auto bye = ReadAll(EncodeBye("gone\x1b]52;c;aGk=\x07\n"), 1);
  ASSERT_EQ(bye.size(), 1u);
  EXPECT_EQ(DecodeBye(bye[0]), "gone ]52;c;aGk=  ");
  // Nor is a longer frame taken from the other side.
  FrameReader strict;
  strict.Feed(std::string("\x05\x01\x20", 3) + std::string(kMaxFramePayload + 1, 'x'));
  EXPECT_FALSE(strict.Next());
  EXPECT_TRUE(strict.Broken());
}

}  // namespace
}  // namespace hw
