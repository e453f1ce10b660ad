/*
 * Opens a pseudo-terminal pair and moves bytes through it. The constructor lifts both descriptors
 * above standard I/O before making them raw, and the destructor closes whichever ends are still
 * open. WriteAll and ReadUpTo work on a plain descriptor, retry interrupted calls and wait with
 * poll.
 */
#include "support/pty_pair.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace hwtest {
namespace {

void MakeRawEnd(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
}

// Keeps the descriptor clear of 0, 1 and 2 (free when a test runs without
// standard input), so that a test can dup2 onto them without closing this one.
int AboveStdio(int fd) {
  if (fd > 2) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
  }
  // The copy is made first, at the lowest free number from 3 up; only then is the low one
  // released.
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

}  // namespace

PtyPair::PtyPair() {
  char name[PATH_MAX] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  slavePath_ = name;
  master_ = AboveStdio(master_);
  slave_ = AboveStdio(slave_);
  MakeRawEnd(master_);
  MakeRawEnd(slave_);
}

PtyPair::~PtyPair() {
  CloseSlave();
  CloseMaster();
}

void PtyPair::CloseMaster() {
  if (master_ >= 0) close(master_);
  // -1 marks the end as closed, so the destructor cannot close a number that has been reused
  // since.
  master_ = -1;
}

void PtyPair::CloseSlave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 1000);
      continue;
    }
    throw std::runtime_error(std::string("write: ") + std::strerror(errno));
  }
}

std::string ReadUpTo(int fd, size_t count, int idleMs) {
  std::string got;
  while (got.size() < count) {
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, idleMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[4096];
    // Capped at what is still missing: for a count of 5000, at most 4096 and then 904, so later
    // bytes stay queued.
    ssize_t n = read(fd, buf, std::min(sizeof buf, count - got.size()));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // On Linux a master whose slave side is closed reads EIO, which ends the loop here just as EOF
    // does.
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

}  // namespace hwtest
