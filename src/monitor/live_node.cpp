/*
 * Lets doors on different nodes talk over local sockets. LiveNode is the answering side: it
 * accepts connections, replies to presence questions and notes, and sets one challenger's
 * connection aside for the door to collect. PeerQuery is the asking side: it sends one packet to
 * other nodes and gathers at most one reply from each. Both are driven by a poll loop that calls
 * PollFds and then Serve, and their reads and sends never block.
 */
#include "monitor/live_node.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "monitor/monitor_socket.hpp"

namespace hw {
namespace {

// One byte more than a packet may hold: a longer one shows as too long.
constexpr size_t kReadBytes = kMaxNodePacket + 1;

bool SendPacket(int fd, const std::string& packet) {
  return send(fd, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
         static_cast<ssize_t>(packet.size());
}

// The next packet, nullopt when none is waiting; an empty string when the
// other side closed or failed.
std::optional<std::string> ReceivePacket(int fd) {
  std::string buf(kReadBytes, '\0');
  const ssize_t n = recv(fd, buf.data(), buf.size(), MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return std::nullopt;
  // A close and an error both become an empty string, so callers have a single case for a finished
  // connection.
  buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return buf;
}

}  // namespace

LiveNode::LiveNode(int node, int listenFd, std::string socketPath)
    : listenFd_(listenFd), socketPath_(std::move(socketPath)) {
  presence_.node = node;
  struct stat st {};
  // The inode identifies the socket file as it is now, for the destructor to compare with whatever
  // is at the path later.
  if (lstat(socketPath_.c_str(), &st) == 0) socketInode_ = st.st_ino;
}

LiveNode::~LiveNode() {
  for (int fd : connections_) close(fd);
  close(listenFd_);
  // Only the socket this door bound: a later door on the node may own the path.
  struct stat st {};
  if (lstat(socketPath_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == socketInode_) {
    unlink(socketPath_.c_str());
  }
}

size_t LiveNode::PollFds(std::span<pollfd> out) const {
  size_t n = 0;
  if (out.empty()) return 0;
  // The listener takes the first slot, so new connections are noticed even when out is too short
  // for all the open ones.
  out[n++] = {.fd = listenFd_, .events = POLLIN, .revents = 0};
  for (int fd : connections_) {
    if (n == out.size()) break;
    out[n++] = {.fd = fd, .events = POLLIN, .revents = 0};
  }
  return n;
}

bool LiveNode::Serve() {
  Accept();
  // An open connection stays in the list and a finished one is closed and removed. A kept one is
  // removed without closing, because its descriptor now belongs to challenger_.
  std::erase_if(connections_, [this](int fd) {
    const Answered answered = Answer(fd);
    if (answered == Answered::kDone) close(fd);
    return answered != Answered::kOpen;
  });
  return false;
}

void LiveNode::Accept() {
  for (;;) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // EAGAIN: nobody else is knocking
    if (!PeerMayMonitor(fd)) {
      close(fd);
      continue;
    }
    // New connections are added at the back, so the front one is the oldest. Dropping it stops
    // idle peers from locking out newcomers.
    if (connections_.size() >= kMaxConnections) {
      close(connections_.front());
      connections_.erase(connections_.begin());
    }
    connections_.push_back(fd);
  }
}

// Handles packets until none is waiting, so one connection may ask several things in a row. A
// packet of a kind not handled here ends the connection.
LiveNode::Answered LiveNode::Answer(int fd) {
  for (;;) {
    const std::optional<std::string> bytes = ReceivePacket(fd);
    if (!bytes) return Answered::kOpen;
    const std::optional<NodePacket> packet = DecodeNodePacket(*bytes);
    if (!packet) return Answered::kDone;
    if (packet->type == NodeMessage::kWho) {
      if (!SendPacket(fd, EncodePresence(presence_))) return Answered::kDone;
    } else if (const std::optional<NodeNote> note = DecodeNote(*packet)) {
      if (!SendPacket(fd, EncodeReceipt(Take(*note)))) return Answered::kDone;
    } else if (const std::optional<DuelChallenge> c = DecodeChallenge(*packet)) {
      // Returns at once, leaving whatever the challenger sends next unread for the duel that takes
      // over the connection.
      if (TakeChallenge(fd, *c)) return Answered::kKept;
      SendPacket(fd, EncodeDuelAnswer({.reply = DuelReply::kBusy, .caller = presence_.caller}));
      return Answered::kDone;
    } else {
      return Answered::kDone;
    }
  }
}

// Only a caller at the menu with no other challenge before them is asked.
bool LiveNode::TakeChallenge(int fd, const DuelChallenge& challenge) {
  if (presence_.activity != NodeActivity::kMenu || challenge_ || challenge.fromNode == Node()) {
    return false;
  }
  challenge_ = challenge;
  // From here UniqueFd owns the descriptor, so the caller must neither close it nor keep it in
  // connections_.
  challenger_.reset(fd);
  return true;
}

// Forgets the challenge, so that another can be accepted, and passes ownership of the connection
// to the caller.
UniqueFd LiveNode::TakeChallenger() {
  challenge_.reset();
  return std::move(challenger_);
}

// Notes switched off take precedence over a full inbox. When the inbox is full the new note is
// refused and the older ones stay.
NoteReceipt LiveNode::Take(const NodeNote& note) {
  if (presence_.notesOff) return NoteReceipt::kNotesOff;
  if (inbox_.size() >= kMaxInbox) return NoteReceipt::kInboxFull;
  inbox_.push_back(note);
  return NoteReceipt::kShown;
}

UniqueFd ConnectToNode(const std::string& folder, int node) {
  const std::string path = PeerSocketPath(folder, node);
  UniqueFd fd(ConnectToPeerSocket(path));
  if (!fd.valid()) {
    // A refused connection means the socket file exists but nobody listens on it, as after a door
    // that died. It is cleared away, and the node still counts as unreachable.
    if (errno == ECONNREFUSED) RemoveStalePeerSocket(folder, node);
    return fd;
  }
  // Any text returned here is a reason to distrust the server, so the connection is dropped and
  // the caller gets an invalid descriptor.
  if (!MonitorServerProblem(path, fd.get()).empty()) fd.reset();
  return fd;
}

PeerQuery::PeerQuery(const std::string& folder, int selfNode, const std::string& packet,
                     const std::vector<int>& onlyNodes) {
  // An empty onlyNodes means every node that has a socket in the folder. The asking node is left
  // out even if it is named.
  for (int node : onlyNodes.empty() ? PeerSocketNodes(folder) : onlyNodes) {
    if (node == selfNode) continue;
    UniqueFd fd = ConnectToNode(folder, node);
    // A node that cannot be reached or sent to is passed over without an error, so it simply never
    // appears among the replies.
    if (!fd.valid() || !SendPacket(fd.get(), packet)) continue;
    // release() hands the descriptor to the pending entry as a plain number; from then on Serve or
    // the destructor must close it.
    pending_.push_back({.node = node, .fd = fd.release()});
  }
}

PeerQuery::~PeerQuery() {
  for (const Pending& p : pending_) close(p.fd);
}

size_t PeerQuery::PollFds(std::span<pollfd> out) const {
  const size_t n = std::min(out.size(), pending_.size());
  for (size_t i = 0; i < n; ++i) out[i] = {.fd = pending_[i].fd, .events = POLLIN, .revents = 0};
  return n;
}

bool PeerQuery::Serve() {
  // An entry stays while nothing has come. Its first packet or its closing ends it, and a packet
  // that does not decode leaves no reply.
  std::erase_if(pending_, [this](const Pending& p) {
    const std::optional<std::string> bytes = ReceivePacket(p.fd);
    if (!bytes) return false;
    if (std::optional<NodePacket> packet = DecodeNodePacket(*bytes)) {
      replies_.push_back({.node = p.node, .packet = std::move(*packet)});
    }
    close(p.fd);
    return true;
  });
  return false;
}

}  // namespace hw
