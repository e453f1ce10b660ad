#pragma once
// A door's side of the live nodes: the node's peer socket served in the door's
// one wait (who plays here, lines from the other nodes), and the questions
// this door puts to the others. No broker: each door serves its own socket in
// the monitor folder and asks the others' sockets directly; nothing wakes a
// door that nobody asks.
#include <sys/types.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "monitor/node_protocol.hpp"
#include "platform/unique_fd.hpp"
#include "platform/wait_source.hpp"

namespace hw {

class LiveNode final : public WaitSource {
 public:
  // listenFd: ListenForPeers's socket, owned from now on; socketPath is removed
  // at the end while it is still this door's.
  LiveNode(int node, int listenFd, std::string socketPath);
  ~LiveNode() override;
  LiveNode(const LiveNode&) = delete;
  LiveNode& operator=(const LiveNode&) = delete;

  int Node() const { return presence_.node; }
  // What the others are told; the game keeps it current.
  NodePresence& Presence() { return presence_; }
  // Lines from the other nodes, oldest first, until the game shows them.
  std::deque<NodeNote>& Inbox() { return inbox_; }

  // A challenge to a duel taken while the caller is at the menu, its
  // connection kept for the duel; one at a time (others are told busy).
  const std::optional<DuelChallenge>& Challenge() const { return challenge_; }
  // The challenger's connection, the challenge forgotten.
  UniqueFd TakeChallenger();

  size_t PollFds(std::span<pollfd> out) const override;
  bool Serve() override;

  // Lines beyond these wait at their senders' (refused as a full inbox).
  static constexpr size_t kMaxInbox = 8;
  // Connections beyond these push the oldest out (an asker that never asks).
  static constexpr size_t kMaxConnections = kMaxPollFds - 1;

 private:
  void Accept();
  enum class Answered { kOpen, kDone, kKept };
  // kDone when the connection is done with (closed, broken, or not speaking
  // the protocol), kKept when a challenge now holds it.
  Answered Answer(int fd);
  bool TakeChallenge(int fd, const DuelChallenge& challenge);
  NoteReceipt Take(const NodeNote& note);

  int listenFd_;
  std::string socketPath_;
  ino_t socketInode_ = 0;
  std::vector<int> connections_;
  NodePresence presence_;
  std::deque<NodeNote> inbox_;
  std::optional<DuelChallenge> challenge_;
  UniqueFd challenger_;
};

// A connection to another node's peer socket, checked as PeerQuery checks it
// (served by this user or root); invalid when nobody answers there (a gone
// door's socket is removed then) or the check fails.
UniqueFd ConnectToNode(const std::string& folder, int node);

// One packet sent to other nodes, their answers collected in the door's wait.
// The nodes are every node with a peer socket in the folder but self (or just
// those named); a socket nobody answers on is a gone door's and is removed,
// and one not served by this user or root is not asked.
class PeerQuery final : public WaitSource {
 public:
  PeerQuery(const std::string& folder, int selfNode, const std::string& packet,
            const std::vector<int>& onlyNodes = {});
  ~PeerQuery() override;
  PeerQuery(const PeerQuery&) = delete;
  PeerQuery& operator=(const PeerQuery&) = delete;

  struct Reply {
    int node = 0;
    NodePacket packet;
  };
  // Every asked node answered, or went away.
  bool Done() const { return pending_.empty(); }
  const std::vector<Reply>& Replies() const { return replies_; }

  size_t PollFds(std::span<pollfd> out) const override;
  bool Serve() override;

 private:
  struct Pending {
    int node = 0;
    int fd = -1;
  };
  std::vector<Pending> pending_;
  std::vector<Reply> replies_;
};

}  // namespace hw
