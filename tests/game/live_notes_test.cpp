// Lines from other nodes as the caller's door takes them: what waits to be
// shown is bounded, and a sender hears so once it is full.
#include <gtest/gtest.h>

#include <memory>

#include "game/live_nodes.hpp"
#include "monitor/live_node.hpp"
#include "monitor/monitor_socket.hpp"
#include "monitor/node_protocol.hpp"
#include "support/door_harness.hpp"

namespace {

TEST(LiveNotes, AFloodOfLinesIsRefusedOnceTheInboxIsFull) {
  hwtest::DoorHarness h;
  h.OpenLine();
  const std::string folder = h.Dir().File("monitor");
  std::string why;
  const int fd = hw::ListenForPeers(folder, 2, &why);
  ASSERT_GE(fd, 0) << why;
  zq::LiveNodes live(h.Door(), std::make_unique<hw::LiveNode>(2, fd, hw::PeerSocketPath(folder, 2)),
                     folder);
  const std::string line = hw::EncodeNote({.fromNode = 1, .fromCaller = "ANN", .text = "hi"});
  size_t shown = 0;
  std::optional<hw::NoteReceipt> last;
  // Another node sends faster than one row in four seconds is read; the
  // caller's door passes its input wait between the lines.
  for (size_t i = 0; i < 4 * hw::LiveNode::kMaxInbox; ++i) {
    hw::PeerQuery query(folder, 1, line);
    for (int turn = 0; turn < 100 && !query.Done(); ++turn) {
      live.Node().Serve();
      query.Serve();
    }
    ASSERT_EQ(query.Replies().size(), 1u);
    last = hw::DecodeReceipt(query.Replies()[0].packet);
    if (last == hw::NoteReceipt::kShown) ++shown;
    live.ShowNotes();
  }
  EXPECT_EQ(last, hw::NoteReceipt::kInboxFull);
  // The inbox, the row on screen and the one due next.
  EXPECT_LE(shown, hw::LiveNode::kMaxInbox + 2);
}

}  // namespace
