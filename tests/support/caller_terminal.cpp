/*
 * Plays the caller's side of a line while a test looks on. A background thread reads what the door
 * sends, keeps the raw bytes, feeds them to the screen and writes the screen's answers back. The
 * test's thread types, reads the screen or waits for a change; mutex_ guards the bytes and the
 * screen between the two, and changed_ wakes the waiters. The thread must be stopped before the
 * line or the wake pipe is closed.
 */
#include "support/caller_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "platform/clock.hpp"

namespace hwtest {

CallerTerminal::CallerTerminal(int rows, int cols)
    : pty_(std::make_unique<PtyPair>()), line_(pty_->Master()), rows_(rows), screen_(rows, cols) {
  if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  // Started last, since Drain uses the line, the pipe and the screen at once.
  drain_ = std::thread([this] { Drain(); });
}

// pty_ stays null, which is how the rest of the class knows it must close the line itself.
CallerTerminal::CallerTerminal(int socketFd, int rows, int cols)
    : line_(socketFd), rows_(rows), screen_(rows, cols) {
  if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  drain_ = std::thread([this] { Drain(); });
}

std::unique_ptr<CallerTerminal> CallerTerminal::OnSocket(int socketFd, int rows, int cols) {
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<CallerTerminal>(new CallerTerminal(socketFd, rows, cols));
}

CallerTerminal::~CallerTerminal() {
  StopDrain();
  for (int fd : wake_) close(fd);
  // A pty's master is left to PtyPair, and after HangUp line_ is -1, so nothing is closed twice.
  if (!pty_ && line_ >= 0) close(line_);
}

void CallerTerminal::StopDrain() {
  // Lets the destructor run after HangUp, when the thread has already been joined.
  if (!drain_.joinable()) return;
  const char stop = 1;
  [[maybe_unused]] ssize_t n = write(wake_[1], &stop, 1);
  drain_.join();
}

// Reads until the line is gone (no slave left: EIO or a hang-up) or we stop it.
void CallerTerminal::Drain() {
  hw::RealClock clock;
  for (;;) {
    pollfd fds[2] = {{line_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (clock.Wait(fds, -1) <= 0) continue;
    // Looked at first, so a stop wins over bytes still waiting, which then stay unread.
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    char buf[4096];
    const ssize_t n = read(line_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    std::string answers;
    {
      // Bytes and screen change under one lock, so a waiter sees them in step.
      std::lock_guard<std::mutex> lock(mutex_);
      received_.append(buf, static_cast<size_t>(n));
      screen_.Feed(std::string_view(buf, static_cast<size_t>(n)));
      answers = screen_.TakeAnswers();
    }
    // Written after the lock is released, so a blocked line does not hold up a test reading the
    // screen.
    if (!answers.empty()) WriteAll(line_, answers);
    changed_.notify_all();
  }
}

void CallerTerminal::Type(std::string_view bytes) { WriteAll(line_, bytes); }

void CallerTerminal::HangUp() {
  StopDrain();
  if (pty_) {
    pty_->CloseMaster();
  } else if (line_ >= 0) {
    close(line_);
  }
  line_ = -1;
}

std::string CallerTerminal::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::string CallerTerminal::Row(int row) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return screen_.Row(row);
}

std::string CallerTerminal::Text(int row, int col, int len) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return screen_.Text(row, col, len);
}

VCell CallerTerminal::CellAt(int row, int col) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return screen_.CellAt(row, col);
}

std::string CallerTerminal::Screen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text;
  // Asks screen_ directly, because Row() would lock mutex_ a second time.
  for (int row = 1; row <= rows_; ++row) text += screen_.Row(row) + "\n";
  return text;
}

// done() must read the members directly: calling Received() or Row() from it would deadlock. It is
// tried before the first wait, so a condition already met returns at once; on timeout its last
// result is returned.
bool CallerTerminal::WaitUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds patience) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, patience, done);
}

testing::AssertionResult CallerTerminal::WaitForText(int row, const std::string& text,
                                                     std::chrono::milliseconds patience) {
  if (WaitUntil([&] { return screen_.Row(row).find(text) != std::string::npos; }, patience)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "\"" << text << "\" never showed on the caller's row "
                                     << row << "; the caller's screen:\n"
                                     << Screen();
}

testing::AssertionResult CallerTerminal::WaitForCursorRow(int row,
                                                          std::chrono::milliseconds patience) {
  if (WaitUntil([&] { return screen_.CursorRow() == row; }, patience)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "the caller's cursor never reached row " << row << "; the caller's screen:\n"
         << Screen();
}

testing::AssertionResult CallerTerminal::WaitForReceived(const std::string& text,
                                                         std::chrono::milliseconds patience) {
  // Searches everything since the start, so text received before this call also counts.
  if (WaitUntil([&] { return received_.find(text) != std::string::npos; }, patience)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "the caller never received \"" << text << "\"; the caller's screen:\n"
         << Screen();
}

}  // namespace hwtest
