// The live nodes' messages and sockets: what one door encodes another decodes
// the same, every malformed packet is refused, and a node's socket answers
// who plays there, takes lines (or refuses them), and is forgotten when its
// door is gone.
#include "monitor/live_node.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "monitor/monitor_socket.hpp"
#include "monitor/node_protocol.hpp"
#include "support/temp_dir.hpp"

namespace hw {
namespace {

TEST(NodeProtocol, PacketsDecodeToWhatWasEncodedWithControlBytesBlanked) {
  const NodePresence presence{.node = 7,
                              .caller = "ANN\x1b[2J ONE",
                              .activity = NodeActivity::kRound,
                              .notesOff = true,
                              .question = 412,
                              .score = -30};
  std::optional<NodePacket> packet = DecodeNodePacket(EncodePresence(presence));
  ASSERT_TRUE(packet);
  NodePresence expected = presence;
  expected.caller = "ANN [2J ONE";
  EXPECT_EQ(DecodePresence(*packet), expected);

  const NodeNote note{
      .fromNode = 3, .fromCaller = "BOB", .toAll = true, .text = std::string(200, 'x') + "\r\n"};
  packet = DecodeNodePacket(EncodeNote(note));
  ASSERT_TRUE(packet);
  const std::optional<NodeNote> got = DecodeNote(*packet);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->text, std::string(kMaxNoteBytes, 'x'));  // cut to the limit
  EXPECT_TRUE(got->toAll);
  packet = DecodeNodePacket(EncodeReceipt(NoteReceipt::kNotesOff));
  ASSERT_TRUE(packet);
  EXPECT_EQ(DecodeReceipt(*packet), NoteReceipt::kNotesOff);
}

TEST(NodeProtocol, MalformedPacketsAreRefused) {
  const std::string presence = EncodePresence({.node = 1, .caller = "ANN"});
  const std::string note = EncodeNote({.fromNode = 1, .fromCaller = "ANN", .text = "hi"});
  std::string otherVersion = presence;
  otherVersion[0] = static_cast<char>(kNodeProtocolVersion + 1);
  std::string longName = presence;
  longName[kNodeHeaderBytes + 10] = static_cast<char>(200);  // the name's length byte
  std::string badActivity = presence;
  badActivity[kNodeHeaderBytes + 2] = 9;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only of one byte", std::string(1, static_cast<char>(kNodeProtocolVersion))},
      {"another version", otherVersion},
      {"longer than a packet may be", presence + std::string(kMaxNodePacket, 'x')},
      {"presence cut short", presence.substr(0, presence.size() - 1)},
      {"presence with a byte too many", presence + "x"},
      {"a name longer than it may be", longName},
      {"an unknown activity", badActivity},
      {"note cut short", note.substr(0, note.size() - 1)},
      {"note with a byte too many", note + "x"},
      {"receipt of an unknown kind", EncodeReceipt(NoteReceipt::kShown).substr(0, 2) + "\x07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<NodePacket> packet = DecodeNodePacket(c.bytes);
    if (!packet) continue;
    EXPECT_FALSE(DecodePresence(*packet));
    EXPECT_FALSE(DecodeNote(*packet));
    EXPECT_FALSE(DecodeReceipt(*packet));
  }
}

// A door's node served in-process, asked the way another door asks it.
class LiveNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    const int fd = ListenForPeers(folder_, 2, &why);
    ASSERT_GE(fd, 0) << why;
    node_ = std::make_unique<LiveNode>(2, fd, PeerSocketPath(folder_, 2));
    node_->Presence().caller = "BOB TWO";
  }

  // Sends from node 1 and serves both sides until the answers are in.
  std::vector<PeerQuery::Reply> Ask(const std::string& packet) {
    PeerQuery query(folder_, 1, packet);
    for (int turn = 0; turn < 100 && !query.Done(); ++turn) {
      node_->Serve();
      query.Serve();
    }
    EXPECT_TRUE(query.Done());
    return query.Replies();
  }

  hwtest::TempDir dir_{false};
  std::string folder_ = dir_.File("monitor");
  std::unique_ptr<LiveNode> node_;
};

TEST_F(LiveNodeTest, AnswersWhoAndTakesLinesUntilTurnedOffOrFull) {
  std::vector<PeerQuery::Reply> replies = Ask(EncodeWho());
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].node, 2);
  EXPECT_EQ(DecodePresence(replies[0].packet)->caller, "BOB TWO");

  const std::string line = EncodeNote({.fromNode = 1, .fromCaller = "ANN", .text = "hello"});
  auto receipt = [&] { return DecodeReceipt(Ask(line).at(0).packet); };
  for (size_t i = 0; i < LiveNode::kMaxInbox; ++i) EXPECT_EQ(receipt(), NoteReceipt::kShown);
  EXPECT_EQ(receipt(), NoteReceipt::kInboxFull);
  ASSERT_EQ(node_->Inbox().size(), LiveNode::kMaxInbox);
  EXPECT_EQ(node_->Inbox().front().text, "hello");
  node_->Inbox().clear();
  node_->Presence().notesOff = true;
  EXPECT_EQ(receipt(), NoteReceipt::kNotesOff);
  EXPECT_TRUE(node_->Inbox().empty());
}

TEST_F(LiveNodeTest, AGoneDoorsSocketIsRemovedAtTheNextLookAndAnEndedOnesAtItsEnd) {
  // A door killed on node 3 left its socket behind; nobody answers on it.
  std::string why;
  const int dead = ListenForPeers(folder_, 3, &why);
  ASSERT_GE(dead, 0) << why;
  close(dead);
  ASSERT_TRUE(std::filesystem::exists(PeerSocketPath(folder_, 3)));
  const std::vector<PeerQuery::Reply> replies = Ask(EncodeWho());
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].node, 2);
  EXPECT_FALSE(std::filesystem::exists(PeerSocketPath(folder_, 3)));

  node_.reset();
  EXPECT_EQ(PeerSocketNodes(folder_), std::vector<int>{});
}

TEST_F(LiveNodeTest, ANodeDropsWhatDoesNotSpeakTheProtocol) {
  const int fd = ConnectToPeerSocket(PeerSocketPath(folder_, 2));
  ASSERT_GE(fd, 0);
  ASSERT_EQ(send(fd, "\x09\x01", 2, 0), 2);
  for (int turn = 0; turn < 10; ++turn) node_->Serve();
  char byte;
  EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "the connection is closed, nothing answered";
  close(fd);
  EXPECT_EQ(DecodePresence(Ask(EncodeWho()).at(0).packet)->node, 2) << "and the node serves on";
}

}  // namespace
}  // namespace hw
