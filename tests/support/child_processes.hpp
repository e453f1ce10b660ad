#pragma once
// Work done by several processes at once, as several nodes of a BBS would, and
// the programs a test starts: their environment and their exit.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/tmux_session.hpp"

namespace hwtest {

// The unprivileged user the tests plant files as (another user of the board).
constexpr uid_t kNobody = 65534;

// Runs f in a child as nobody (the test must run as root); true when f
// returned true there.
bool AsNobody(const std::function<bool()>& f);

// Forks count children, child i running work(i); a child whose work throws
// exits with status 1. Waits for all of them and fails the test unless every
// one exited with status 0.
void RunInChildren(int count, const std::function<void(int)>& work);

// The environment of a program a test starts: `own` first (it wins over the
// suite's), then LANG=C.UTF-8, then the suite's variables except LANG and those
// starting with one of `dropped`.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& own,
                                          std::initializer_list<std::string_view> dropped);
// The strings as execve takes them (ended by nullptr); made before fork.
std::vector<char*> ExecPointers(std::vector<std::string>& strings);

// The exit status of a child (128 + the signal that ended it) once it has
// ended, waiting up to patience; nullopt while it still runs. A child is
// reaped once: callers keep the status.
std::optional<int> WaitForChild(pid_t pid, std::chrono::milliseconds patience = kTmuxPatience);

}  // namespace hwtest
