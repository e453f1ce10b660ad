#pragma once
// One duel's connection between two doors, served in the door's one wait: the
// challenger's reply, then the opponent's answers as they come. The other side
// is gone (a forfeit) when its connection closes or fails, when it speaks out
// of turn, or when nothing has come from it for kSilenceMs; both sides send a
// keep-alive every kKeepAliveMs so a caller thinking is never silence.
#include <optional>
#include <string>
#include <vector>

#include "monitor/node_protocol.hpp"
#include "platform/clock.hpp"
#include "platform/unique_fd.hpp"
#include "platform/wait_source.hpp"

namespace hw {

class DuelLink final : public WaitSource {
 public:
  static constexpr int kSilenceMs = 30'000;
  static constexpr int kKeepAliveMs = 10'000;

  DuelLink(UniqueFd fd, Clock& clock);

  size_t PollFds(std::span<pollfd> out) const override;
  bool Serve() override;

  // Sends one packet; false (and the link gone) when it cannot be sent.
  bool Send(const std::string& packet);
  // Sends this side's progress now, and again as the keep-alive.
  bool SendProgress(const DuelProgress& progress);
  // The keep-alive sent when due, the silence checked; the ms until the next
  // of the two is due (the door's wait sleeps no longer).
  int Tick();
  // From now on silence counts (the challenge's own wait has its deadline).
  void StartDuel();

  bool Gone() const { return gone_; }
  const std::optional<DuelAnswer>& Reply() const { return reply_; }
  // The opponent's answers, one per question answered, in order.
  const std::vector<DuelProgress>& Answers() const { return answers_; }

 private:
  void Take(const NodePacket& packet);

  UniqueFd fd_;
  Clock& clock_;
  bool gone_ = false;
  bool dueling_ = false;
  int64_t heardMs_ = 0, sentMs_ = 0;
  DuelProgress mine_;
  std::optional<DuelAnswer> reply_;
  std::vector<DuelProgress> answers_;
};

}  // namespace hw
