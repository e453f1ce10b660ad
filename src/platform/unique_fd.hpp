#pragma once
// One owner for a file descriptor: closed when the owner goes, handed on by
// move, given up with release().
#include <unistd.h>

#include <utility>

namespace hw {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // The descriptor, no longer closed here.
  int release() { return std::exchange(fd_, -1); }
  // Closes what is held and takes fd instead. Linux frees the descriptor even
  // when close() is interrupted (EINTR), so it is closed once and never again:
  // a retry could close a descriptor another thread has just been given.
  void reset(int fd = -1) {
    const int old = std::exchange(fd_, fd);
    if (old >= 0) ::close(old);
  }

 private:
  int fd_ = -1;
};

}  // namespace hw
