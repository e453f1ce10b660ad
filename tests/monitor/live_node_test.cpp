// The live nodes' messages and sockets: what one door encodes another decodes
// the same, every malformed packet is refused, and a node's socket answers
// who plays there, takes lines (or refuses them), and is forgotten when its
// door is gone; a duel's challenge is taken only at the menu, and a duel's
// link sends its keep-alive and counts a silent, closed or confused side gone.
#include "monitor/live_node.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "monitor/duel_link.hpp"
#include "monitor/monitor_socket.hpp"
#include "monitor/node_protocol.hpp"
#include "platform/clock.hpp"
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
  // The escape byte alone turns into a blank; the printable "[2J" after it stays, harmless without
  // its lead-in.
  expected.caller = "ANN [2J ONE";
  EXPECT_EQ(DecodePresence(*packet), expected);

  // The 200 letters already pass the limit, so the cut also drops the line end behind them.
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

  // The questions are out of order and 999 does not fit in one byte, so a decoder that sorted them
  // or kept one byte each would fail here.
  const DuelChallenge challenge{
      .fromNode = 4, .fromCaller = "CY\x07", .questions = {9, 1, 2, 3, 4, 5, 6, 7, 8, 999}};
  packet = DecodeNodePacket(EncodeChallenge(challenge));
  ASSERT_TRUE(packet);
  DuelChallenge expectedChallenge = challenge;
  expectedChallenge.fromCaller = "CY ";
  EXPECT_EQ(DecodeChallenge(*packet), expectedChallenge);
  const DuelAnswer answer{.reply = DuelReply::kBusy, .caller = "DI"};
  packet = DecodeNodePacket(EncodeDuelAnswer(answer));
  ASSERT_TRUE(packet);
  EXPECT_EQ(DecodeDuelAnswer(*packet), answer);
  // Ten is the highest count a progress packet may carry; the next test shows eleven refused.
  const DuelProgress progress{.answered = 10, .right = true, .ms = 19'999};
  packet = DecodeNodePacket(EncodeProgress(progress));
  ASSERT_TRUE(packet);
  EXPECT_EQ(DecodeProgress(*packet), progress);
}

TEST(NodeProtocol, MalformedPacketsAreRefused) {
  // The good packets below are changed a byte at a time, cut or lengthened, so each bad one stays
  // close to what a door would really send.
  const std::string presence = EncodePresence({.node = 1, .caller = "ANN"});
  const std::string note = EncodeNote({.fromNode = 1, .fromCaller = "ANN", .text = "hi"});
  std::string otherVersion = presence;
  otherVersion[0] = static_cast<char>(kNodeProtocolVersion + 1);
  std::string longName = presence;
  // The length claims 200 bytes where "ANN" has three, so a decoder that trusted it would read
  // past the packet's end.
  longName[kNodeHeaderBytes + 10] = static_cast<char>(200);  // the name's length byte
  std::string badActivity = presence;
  badActivity[kNodeHeaderBytes + 2] = 9;
  const std::string challenge =
      EncodeChallenge({.fromNode = 1, .fromCaller = "ANN", .questions = std::vector<int>(10, 1)});
  std::string recordZero = challenge;
  // The last question number fills the packet's last two bytes; clearing both makes it 0 in either
  // byte order, and record numbers start at 1.
  recordZero[recordZero.size() - 2] = recordZero[recordZero.size() - 1] = 0;
  const std::string nineQuestions =
      EncodeChallenge({.fromNode = 1, .fromCaller = "ANN", .questions = std::vector<int>(9, 1)});
  const std::string progress = EncodeProgress({.answered = 1, .right = true, .ms = 5});
  std::string elevenAnswered = progress, rightTwo = progress, negativeMs = progress;
  elevenAnswered[kNodeHeaderBytes] = 11;
  rightTwo[kNodeHeaderBytes + 1] = 2;
  // The time takes payload bytes 2 to 5, lowest first. Setting the top bit of byte 5 makes the
  // 32-bit number negative.
  negativeMs[kNodeHeaderBytes + 5] = static_cast<char>(0x80);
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
      {"challenge cut short", challenge.substr(0, challenge.size() - 1)},
      {"challenge with a byte too many", challenge + "x"},
      {"challenge of nine questions", nineQuestions},
      {"challenge naming record 0", recordZero},
      {"duel answer of an unknown kind", EncodeDuelAnswer({}).substr(0, 2) + "\x05" + '\0'},
      {"duel answer without its name", EncodeDuelAnswer({}).substr(0, 3)},
      {"progress past the last question", elevenAnswered},
      {"progress neither right nor wrong", rightTwo},
      {"progress of a negative time", negativeMs},
      {"progress cut short", progress.substr(0, progress.size() - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<NodePacket> packet = DecodeNodePacket(c.bytes);
    // A packet may be refused at either of two stages. Here the envelope was already turned down,
    // which is enough; otherwise each typed decoder must refuse it, so that a damaged packet is
    // not taken for one of another type either.
    if (!packet) continue;
    EXPECT_FALSE(DecodePresence(*packet));
    EXPECT_FALSE(DecodeNote(*packet));
    EXPECT_FALSE(DecodeReceipt(*packet));
    EXPECT_FALSE(DecodeChallenge(*packet));
    EXPECT_FALSE(DecodeDuelAnswer(*packet));
    EXPECT_FALSE(DecodeProgress(*packet));
  }
}

// A door's node served in-process, asked the way another door asks it.
class LiveNodeTest : public ::testing::Test {
 protected:
  // The node gets a socket that is already listening, together with its path, which it needs to
  // remove the socket file when it is destroyed.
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
    // Both ends run in this one thread, so neither may block waiting for the other. The limit of
    // 100 turns makes a lost answer a failed check and not a test that hangs.
    for (int turn = 0; turn < 100 && !query.Done(); ++turn) {
      node_->Serve();
      query.Serve();
    }
    EXPECT_TRUE(query.Done());
    return query.Replies();
  }

  // The order of these members matters: folder_ is built from dir_, and node_ is destroyed first,
  // while the folder holding its socket still exists.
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
  // Each call opens a new query, so the lines arrive on separate connections and still share one
  // inbox. With no reply, at(0) throws and the test fails.
  auto receipt = [&] { return DecodeReceipt(Ask(line).at(0).packet); };
  for (size_t i = 0; i < LiveNode::kMaxInbox; ++i) EXPECT_EQ(receipt(), NoteReceipt::kShown);
  EXPECT_EQ(receipt(), NoteReceipt::kInboxFull);
  // The refused line was not stored: the inbox still has exactly the number it may hold.
  ASSERT_EQ(node_->Inbox().size(), LiveNode::kMaxInbox);
  EXPECT_EQ(node_->Inbox().front().text, "hello");
  // Emptied first, so that a full inbox cannot be the reason for the next refusal.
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
  // Closing a Unix socket leaves its file in place, just as a killed process would. A connection
  // to it is then refused.
  close(dead);
  ASSERT_TRUE(std::filesystem::exists(PeerSocketPath(folder_, 3)));
  // Asking who is there is what clears the dead socket: the query tries node 3, gets no answer
  // from it and removes the file, while node 2 still replies.
  const std::vector<PeerQuery::Reply> replies = Ask(EncodeWho());
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].node, 2);
  EXPECT_FALSE(std::filesystem::exists(PeerSocketPath(folder_, 3)));

  // Destroying the node takes its own socket file away, so the folder lists no node afterwards.
  node_.reset();
  EXPECT_EQ(PeerSocketNodes(folder_), std::vector<int>{});
}

TEST_F(LiveNodeTest, ANodeDropsWhatDoesNotSpeakTheProtocol) {
  const int fd = ConnectToPeerSocket(PeerSocketPath(folder_, 2));
  ASSERT_GE(fd, 0);
  ASSERT_EQ(send(fd, "\x09\x01", 2, 0), 2);
  // Ten turns leave room for accepting the connection, reading the packet and closing in separate
  // calls to Serve.
  for (int turn = 0; turn < 10; ++turn) node_->Serve();
  char byte;
  // A result of 0 means that the other end closed; an answer would have given a positive count.
  EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "the connection is closed, nothing answered";
  close(fd);
  EXPECT_EQ(DecodePresence(Ask(EncodeWho()).at(0).packet)->node, 2) << "and the node serves on";
}

TEST_F(LiveNodeTest, AChallengeIsKeptAtTheMenuAndEveryOtherIsToldBusy) {
  const std::string challenge =
      EncodeChallenge({.fromNode = 1, .fromCaller = "ANN", .questions = std::vector<int>(10, 3)});
  // Sends a whole new challenge on its own connection and returns the answer, so it can be used
  // both before and after one is kept.
  auto busy = [&] { return DecodeDuelAnswer(Ask(challenge).at(0).packet); };
  node_->Presence().activity = NodeActivity::kRound;
  EXPECT_EQ(busy(), (DuelAnswer{.reply = DuelReply::kBusy, .caller = "BOB TWO"}));
  EXPECT_FALSE(node_->Challenge());

  node_->Presence().activity = NodeActivity::kMenu;
  // Connects directly and does not use Ask: a kept challenge gets no answer from Serve, so a query
  // would use up its turns and fail.
  UniqueFd challenger(ConnectToNode(folder_, 2));
  ASSERT_TRUE(challenger.valid());
  ASSERT_EQ(send(challenger.get(), challenge.data(), challenge.size(), 0),
            static_cast<ssize_t>(challenge.size()));
  for (int turn = 0; turn < 10 && !node_->Challenge(); ++turn) node_->Serve();
  ASSERT_TRUE(node_->Challenge());
  EXPECT_EQ(node_->Challenge()->questions, std::vector<int>(10, 3));
  // This second challenge comes while the node is still at its menu, so the one already kept is
  // the reason for the refusal.
  EXPECT_EQ(busy()->reply, DuelReply::kBusy) << "one challenge at a time";
  // The challenger's connection is the duel's, still open.
  const UniqueFd kept = node_->TakeChallenger();
  EXPECT_FALSE(node_->Challenge());
  const std::string reply = EncodeDuelAnswer({.reply = DuelReply::kAccepted, .caller = "BOB"});
  ASSERT_EQ(send(kept.get(), reply.data(), reply.size(), 0), static_cast<ssize_t>(reply.size()));
  char buf[kMaxNodePacket];
  EXPECT_EQ(recv(challenger.get(), buf, sizeof buf, 0), static_cast<ssize_t>(reply.size()));
}

// Two ends of a duel's connection, one of them a DuelLink on the fake clock.
class DuelLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    // SOCK_SEQPACKET keeps packet borders, so one recv returns one packet. SOCK_NONBLOCK lets Sent
    // stop when the queue is empty, where a blocking socket would hang.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, fds), 0);
    link_ = std::make_unique<DuelLink>(UniqueFd(fds[0]), clock_);
    other_.reset(fds[1]);
    link_->StartDuel();
  }
  // Serves the link straight after sending, so a check that follows sees the packet already
  // handled.
  void FromOther(const std::string& packet) {
    ASSERT_EQ(send(other_.get(), packet.data(), packet.size(), 0),
              static_cast<ssize_t>(packet.size()));
    link_->Serve();
  }
  // What the link sent, packet by packet.
  std::vector<std::string> Sent() {
    std::vector<std::string> packets;
    char buf[kMaxNodePacket];
    // Reading takes the packets off the queue, so each call returns only what was sent since the
    // last one. The loop ends on -1 when nothing waits and on 0 when the link has closed.
    for (ssize_t n; (n = recv(other_.get(), buf, sizeof buf, 0)) > 0;) packets.emplace_back(buf, n);
    return packets;
  }

  // Declared before link_, which goes on reading it as the tests advance the time; members are
  // destroyed in reverse, so the clock outlives the link.
  FakeClock clock_;
  std::unique_ptr<DuelLink> link_;
  UniqueFd other_;
};

TEST_F(DuelLinkTest, KeepAlivesGoOutAndThirtySecondsOfSilenceIsAForfeit) {
  ASSERT_TRUE(link_->SendProgress({.answered = 1, .right = true, .ms = 800}));
  EXPECT_EQ(Sent().size(), 1u);
  // The fake clock has not moved since the progress went out, so the full interval remains.
  EXPECT_EQ(link_->Tick(), DuelLink::kKeepAliveMs) << "the wait sleeps until the keep-alive";
  clock_.AdvanceMs(DuelLink::kKeepAliveMs);
  EXPECT_GT(link_->Tick(), 0);
  // The keep-alive is the last progress packet sent again, byte for byte. The check above had
  // already drained the first copy, so just one is left.
  EXPECT_EQ(Sent(),
            std::vector<std::string>{EncodeProgress({.answered = 1, .right = true, .ms = 800})});
  // The other side's keep-alive repeats its last answer and counts as heard.
  FromOther(EncodeProgress({.answered = 1, .right = false, .ms = 300}));
  FromOther(EncodeProgress({.answered = 1, .right = false, .ms = 300}));
  // Both packets carry answered = 1, so the second is a sign of life and adds no answer.
  ASSERT_EQ(link_->Answers().size(), 1u);
  // The silence runs from the last packet heard. One millisecond short of the limit the other side
  // still counts as present; the next millisecond ends it.
  clock_.AdvanceMs(DuelLink::kSilenceMs - 1);
  link_->Tick();
  EXPECT_FALSE(link_->Gone());
  clock_.AdvanceMs(1);
  link_->Tick();
  EXPECT_TRUE(link_->Gone());
}

TEST_F(DuelLinkTest, AClosedOrConfusedOtherSideIsGone) {
  const struct {
    const char* what;
    std::string packet;  // empty: the other side closes
  } cases[] = {
      {"closed", ""},
      {"an answer skipped", EncodeProgress({.answered = 2, .right = true, .ms = 1})},
      {"not a duel's packet", EncodeWho()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Being gone is final for a link, so each case builds a new pair of ends; the assignments in
    // SetUp close the old ones.
    SetUp();
    if (c.packet.empty()) {
      // The close is noticed only when the link next serves, where its read reports the end of the
      // connection.
      other_.reset();
      link_->Serve();
    } else {
      FromOther(c.packet);
    }
    EXPECT_TRUE(link_->Gone());
    // Once the other side is gone, sending reports failure, so the caller learns of it from the
    // return value as well.
    EXPECT_FALSE(link_->SendProgress({.answered = 1}));
  }
}

}  // namespace
}  // namespace hw
