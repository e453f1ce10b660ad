// The door's one wait: extra sources are served in every wait, and the
// millisecond settings fall back to their defaults on anything but a plain
// number in range.
#include "screen/door_wait.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/env_settings.hpp"
#include "screen/local_video.hpp"
#include "screen_fixture.hpp"
#include "support/scoped_env.hpp"

namespace hwtest {
namespace {

class DoorWaitTest : public ScreenTest {};

// A pipe the wait watches beside the line; each byte is read as it comes.
class PipeSource : public hw::WaitSource {
 public:
  PipeSource(int fd, std::function<void()> served) : fd_(fd), served_(std::move(served)) {}
  size_t PollFds(std::span<pollfd> out) const override {
    out[0] = {.fd = fd_, .events = POLLIN, .revents = 0};
    return 1;
  }
  bool Serve() override {
    char byte;
    EXPECT_EQ(read(fd_, &byte, 1), 1);
    served_();
    return false;
  }

 private:
  int fd_;
  std::function<void()> served_;
};

TEST_F(DoorWaitTest, AnExtraSourceIsServedInsideAFixedWait) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::vector<int64_t> servedAt;
  PipeSource source(pipeFds[0], [&] { servedAt.push_back(clock.ElapsedMs()); });
  door.waits.sources.push_back(&source);
  for (int64_t at : {1000, 2500}) {
    clock.At(at, [&] { ASSERT_EQ(write(pipeFds[1], "x", 1), 1); });
  }
  hw::WaitSeconds(door, 4);
  // Served as the bytes came, and the wait kept its length.
  EXPECT_EQ(servedAt, (std::vector<int64_t>{1000, 2500}));
  EXPECT_EQ(clock.ElapsedMs(), 3956);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST(MsSetting, PlainNumbersInRangeOnly) {
  const struct {
    std::optional<std::string> value;
    int expected;
  } cases[] = {{std::nullopt, 100}, {"50", 50},  {"0", 0},     {"1000", 1000},
               {"1001", 100},       {"-5", 100}, {"7ms", 100}, {"", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    ScopedEnv env("HATCHWORK_TEST_WAIT_MS", c.value);
    EXPECT_EQ(hw::MsSetting("HATCHWORK_TEST_WAIT_MS", 100, 1000), c.expected);
  }
}

}  // namespace
}  // namespace hwtest
