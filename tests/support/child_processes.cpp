/*
 * Forks children for tests, prepares what an exec needs and turns the way a child ended into a
 * plain result.
 */
#include "support/child_processes.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace hwtest {

void RunInChildren(int count, const std::function<void(int)>& work) {
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        // Only an exception marks the child as failed; a failed EXPECT in it never reaches the
        // parent's results.
        work(i);
      } catch (...) {
        status = 1;
      }
      // Skips the exit handlers and buffered output copied from the parent.
      _exit(status);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid;
  }
}

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& own,
                                          std::initializer_list<std::string_view> dropped) {
  std::vector<std::string> env = own;
  env.push_back("LANG=C.UTF-8");
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view var = *e;
    bool keep = !var.starts_with("LANG=");
    for (const std::string_view prefix : dropped) keep = keep && !var.starts_with(prefix);
    if (keep) env.emplace_back(var);
  }
  return env;
}

std::vector<char*> ExecPointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  // These point into the caller's strings, which must stay unchanged until exec.
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::optional<int> WaitForChild(pid_t pid, std::chrono::milliseconds patience) {
  std::optional<int> status;
  PollUntil(
      [&] {
        int st = 0;
        // The check on pid matters, as waitpid with -1 would reap any child.
        if (pid <= 0 || waitpid(pid, &st, WNOHANG) != pid) return false;
        // A child killed by signal 9 gives 137.
        status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return true;
      },
      patience);
  return status;
}

bool AsNobody(const std::function<bool()>& f) {
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first, since after setuid the right to change it is gone.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    _exit(f() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace hwtest
