/*
 * Follows one duel over a non-blocking connection owned by the link. Serve drains what has arrived
 * and Take sorts it into the single reply or the growing list of answers, while Tick watches the
 * two timers and gives the next wait. Once the link is marked gone it stays so: nothing more is
 * read, sent or polled.
 */
#include "monitor/duel_link.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace hw {

DuelLink::DuelLink(UniqueFd fd, Clock& clock) : fd_(std::move(fd)), clock_(clock) {
  heardMs_ = sentMs_ = clock_.SteadyMs();
  gone_ = !fd_.valid();
}

size_t DuelLink::PollFds(std::span<pollfd> out) const {
  if (gone_ || out.empty()) return 0;
  out[0] = {.fd = fd_.get(), .events = POLLIN, .revents = 0};
  return 1;
}

bool DuelLink::Serve() {
  // One byte more than a packet may hold: a longer one shows as too long.
  std::string buf(kMaxNodePacket + 1, '\0');
  while (!gone_) {
    const ssize_t n = recv(fd_.get(), buf.data(), buf.size(), MSG_DONTWAIT);
    // Nothing waiting or an interrupted call just ends this round; end of stream, another error or
    // an undecodable packet ends the link.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    const std::optional<NodePacket> packet =
        n > 0 ? DecodeNodePacket(std::string_view(buf.data(), static_cast<size_t>(n)))
              : std::nullopt;
    if (!packet) {
      gone_ = true;
      break;
    }
    heardMs_ = clock_.SteadyMs();
    Take(*packet);
  }
  return false;
}

// With two answers stored, a progress of 2 is a repeat, 3 is added, and 1 or 4 ends the link. A
// reply is accepted once.
void DuelLink::Take(const NodePacket& packet) {
  if (std::optional<DuelAnswer> reply = DecodeDuelAnswer(packet); reply && !reply_) {
    reply_ = std::move(reply);
    return;
  }
  const std::optional<DuelProgress> p = DecodeProgress(packet);
  // A keep-alive repeats the last answer; anything else must be the next one.
  if (p && static_cast<size_t>(p->answered) == answers_.size()) return;
  if (p && static_cast<size_t>(p->answered) == answers_.size() + 1) {
    answers_.push_back(*p);
    return;
  }
  gone_ = true;
}

bool DuelLink::Send(const std::string& packet) {
  if (gone_) return false;
  if (send(fd_.get(), packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL) !=
      static_cast<ssize_t>(packet.size())) {
    gone_ = true;
    return false;
  }
  sentMs_ = clock_.SteadyMs();
  return true;
}

bool DuelLink::SendProgress(const DuelProgress& progress) {
  // Kept before sending, because Tick sends this same progress again as the keep-alive.
  mine_ = progress;
  return Send(EncodeProgress(progress));
}

void DuelLink::StartDuel() {
  dueling_ = true;
  // Time spent waiting for the challenge to be accepted must not count as silence.
  heardMs_ = clock_.SteadyMs();
}

// -1 means there is no deadline, either because no duel is running or because the link is gone,
// which Gone() tells apart.
int DuelLink::Tick() {
  if (gone_ || !dueling_) return -1;
  const int64_t now = clock_.SteadyMs();
  if (now - heardMs_ >= kSilenceMs) {
    gone_ = true;
    return -1;
  }
  if (now - sentMs_ >= kKeepAliveMs && !SendProgress(mine_)) return -1;
  // Last heard at 5000 and last sent at 12000, with now at 20000: the earlier of 35000 and 22000
  // leaves a wait of 2000 ms.
  const int64_t due = std::min(heardMs_ + kSilenceMs, sentMs_ + kKeepAliveMs) - now;
  return static_cast<int>(std::max<int64_t>(due, 1));
}

}  // namespace hw
