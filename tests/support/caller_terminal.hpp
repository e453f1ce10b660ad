#pragma once
// The caller's terminal for a door running as a separate program: a pty whose
// slave the door opens as its line, whose master is drained by a thread into a
// libvterm screen. What the terminal answers (cursor-position reports) goes back
// into the line, so the door sees a real ANSI terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "support/pty_pair.hpp"
#include "support/tmux_session.hpp"
#include "support/vterm_screen.hpp"

namespace hwtest {

class CallerTerminal {
 public:
  explicit CallerTerminal(int rows = 24, int cols = 80);
  // The caller at the far end of a connected socket (taken over, closed at the
  // end) instead of a pty: a telnet caller.
  static std::unique_ptr<CallerTerminal> OnSocket(int socketFd, int rows = 24, int cols = 80);
  ~CallerTerminal();  // stops the thread, closes both ends
  CallerTerminal(const CallerTerminal&) = delete;
  CallerTerminal& operator=(const CallerTerminal&) = delete;

  // The door's line, to hand it as HATCHWORK_COMn (pty callers only).
  const std::string& SlavePath() const { return pty_->SlavePath(); }
  int Slave() const { return pty_->Slave(); }
  // Our copy of the slave, once the door has its own (so that the door ending
  // leaves the line without a slave).
  void CloseSlave() { pty_->CloseSlave(); }

  // The caller's end of the line (the pty master or the socket), for a test
  // that writes to it on its own; -1 after HangUp.
  int LineFd() const { return line_; }
  // Bytes the caller types.
  void Type(std::string_view bytes);
  // The caller hangs up: the drain stops and the master is closed.
  void HangUp();

  // Everything the door sent so far, as bytes.
  std::string Received() const;
  std::string Row(int row) const;  // 1-based, trailing blanks removed
  std::string Text(int row, int col, int len) const;
  VCell CellAt(int row, int col) const;
  std::string Screen() const;  // all rows, for failure messages

  // Waits until the row shows text / the byte stream holds text; the failure
  // shows the caller's screen.
  testing::AssertionResult WaitForText(int row, const std::string& text,
                                       std::chrono::milliseconds patience = kTmuxPatience);
  testing::AssertionResult WaitForReceived(const std::string& text,
                                           std::chrono::milliseconds patience = kTmuxPatience);
  // Waits until the caller's cursor stands on the row (where the door waits
  // for input, once the screen before it is complete).
  testing::AssertionResult WaitForCursorRow(int row,
                                            std::chrono::milliseconds patience = kTmuxPatience);
  // Waits until done() holds (called with the screen locked).
  bool WaitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds patience = kTmuxPatience);

 private:
  void Drain();
  void StopDrain();

  CallerTerminal(int socketFd, int rows, int cols);

  std::unique_ptr<PtyPair> pty_;  // null for a socket caller
  int line_;                      // the pty master or the socket
  int rows_;
  VtermScreen screen_;
  std::string received_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int wake_[2] = {-1, -1};  // written to stop the drain
  std::thread drain_;
};

}  // namespace hwtest
