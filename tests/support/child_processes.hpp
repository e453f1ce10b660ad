#pragma once
// Work done by several processes at once, as several nodes of a BBS would.
#include <functional>

namespace hwtest {

// Forks count children, child i running work(i); a child whose work throws
// exits with status 1. Waits for all of them and fails the test unless every
// one exited with status 0.
void RunInChildren(int count, const std::function<void(int)>& work);

}  // namespace hwtest
