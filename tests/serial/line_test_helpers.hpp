#pragma once
// Small helpers shared by the serial tests.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "support/scoped_env.hpp"

namespace hwtest {

// Blocks until fd has something to report (data or a hang-up), so that bytes
// written on the other end of a pty or socket have arrived before a check that
// returns at once. The bound only keeps a broken test from hanging.
inline void WaitForEvent(int fd, short events = POLLIN) {
  pollfd p{fd, events, 0};
  poll(&p, 1, 5000);
}

// Runs body in a forked child and returns its exit status (or 128 + signal).
inline int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace hwtest
