#include "platform/unique_fd.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "platform/scope_guard.hpp"

namespace hw {
namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) >= 0; }

int OpenNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

// Every way a descriptor leaves its owner: closed exactly when it should be,
// and never closed twice (a second close could hit a descriptor reused since).
TEST(UniqueFd, ClosesOnceOnEveryWayOut) {
  const int a = OpenNull();
  { const UniqueFd owner(a); }
  EXPECT_FALSE(IsOpen(a)) << "destroyed";

  const int b = OpenNull();
  UniqueFd moved(b);
  UniqueFd taker(std::move(moved));
  EXPECT_EQ(moved.get(), -1);
  EXPECT_TRUE(IsOpen(b)) << "moved, still owned once";

  const int c = OpenNull();
  UniqueFd other(c);
  taker = std::move(other);
  EXPECT_FALSE(IsOpen(b)) << "move-assigned over";
  EXPECT_EQ(taker.get(), c);

  const int d = OpenNull();
  taker.reset(d);
  EXPECT_FALSE(IsOpen(c)) << "reset";

  EXPECT_EQ(taker.release(), d);
  EXPECT_FALSE(taker.valid());
  taker.reset();
  EXPECT_TRUE(IsOpen(d)) << "released: the caller owns it";
  close(d);
}

TEST(ScopeExit, RunsOnLeavingUnlessDismissed) {
  int runs = 0;
  {
    const ScopeExit count([&runs] { ++runs; });
  }
  EXPECT_EQ(runs, 1);
  try {
    const ScopeExit count([&runs] { ++runs; });
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(runs, 2);
  {
    ScopeExit count([&runs] { ++runs; });
    count.Dismiss();
  }
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace hw
