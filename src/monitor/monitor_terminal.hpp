#pragma once
// The sysop's terminal of a door that serves monitors: the real console (or the
// headless one) with every attached monitor beside it. Screens go out to all of
// them, keys come in from all of them, and the door waits on the listening
// socket and the monitors' sockets in the same poll as on the console's keys.
//
// A monitor never holds the door up: every send is non-blocking, a monitor that
// has not taken the last frame whole gets nothing more until it has, and then
// one full screen. Only peers running as the door's user or root are served.
#include <sys/types.h>

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/local_terminal.hpp"
#include "monitor/monitor_protocol.hpp"

namespace hw {

class MonitorTerminal final : public LocalTerminal {
 public:
  // listenFd: a listening, non-blocking socket (ListenForMonitors), owned from
  // now on; socketPath is removed at Shutdown. status is asked whenever a
  // monitor is greeted and whenever the status rows change.
  // helloPatience: how long a connection may stay silent before it is dropped.
  MonitorTerminal(std::unique_ptr<LocalTerminal> inner, int listenFd, std::string socketPath,
                  std::function<NodeStatus()> status,
                  std::chrono::milliseconds helloPatience = kHelloPatience);
  ~MonitorTerminal() override;

  void Present(const CellScreen& screen) override;
  std::optional<std::string> ReadKey() override;
  int KeyFd() const override { return inner_->KeyFd(); }
  void Beep() override { inner_->Beep(); }
  void Suspend() override { inner_->Suspend(); }
  void Resume() override { inner_->Resume(); }
  bool Attached() const override { return inner_->Attached(); }
  void Shutdown() override;
  bool NeedsRedraw() const override;
  size_t PollFds(std::span<pollfd> out) const override;
  bool Serve() override {
    Service();
    return !keys_.empty();
  }

  size_t MonitorCount() const { return monitors_.size(); }

  // At most this many monitors at once (the rest of the poll set is theirs
  // beside the listening socket and the hello timer).
  static constexpr size_t kMaxMonitors = kMaxPollFds - 2;
  // A connection that has not said hello by then is dropped, so that silent
  // connections cannot fill the places of the sysop's monitors.
  static constexpr std::chrono::milliseconds kHelloPatience{5000};
  // Keys waiting from monitors beyond this are dropped.
  static constexpr size_t kMaxQueuedKeys = 64;

 private:
  struct Monitor {
    int fd = -1;
    FrameReader in{16};  // a monitor only ever sends short frames
    std::string out;     // the rest of a frame the socket did not take yet
    bool greeted = false;
    std::chrono::steady_clock::time_point helloBy{};
    bool needsFull = true;  // sent nothing yet, or dropped frames since
    ScreenWords sent{};
    ScreenCursor sentCursor{};
  };

  void AcceptMonitors();
  void ReadFrom(Monitor& m);
  void TakeFrame(Monitor& m, const MonitorFrame& frame);
  // Queues a frame; false when the monitor is behind and the frame is dropped.
  bool SendTo(Monitor& m, const std::string& frame);
  void Flush(Monitor& m);
  void Drop(Monitor& m, const std::string& reason);  // says why, then forgets it
  void Forget(Monitor& m);
  void Service();
  // The timer is armed for the first hello still awaited, and is polled only
  // then: nothing wakes the door while no connection is pending.
  void ArmHelloTimer();
  void DropSilent();
  bool HelloPending() const;

  std::unique_ptr<LocalTerminal> inner_;
  int listenFd_;
  int helloTimerFd_;
  std::optional<std::chrono::steady_clock::time_point> timerArmedFor_;  // none: disarmed
  std::chrono::milliseconds helloPatience_;
  std::string socketPath_;
  ino_t socketInode_ = 0;
  std::function<NodeStatus()> status_;
  // A wait of the door has polled the sockets (ExtraPollFds) since the last
  // ReadKey: that wait served them, the next ReadKey need not.
  mutable bool watched_ = false;
  std::vector<std::unique_ptr<Monitor>> monitors_;
  std::deque<std::string> keys_;
  bool shut_ = false;
};

}  // namespace hw
