// The door's one wait: extra descriptors are served in every wait, and the
// millisecond settings fall back to their defaults on anything but a plain
// number in range.
#include "screen/door_wait.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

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

TEST_F(DoorWaitTest, AnExtraDescriptorIsServedInsideAFixedWait) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::vector<int64_t> servedAt;
  door.waits.extra.push_back({.fd = pipeFds[0], .events = POLLIN, .ready = [&](hw::Door&, short) {
                                char byte;
                                ASSERT_EQ(read(pipeFds[0], &byte, 1), 1);
                                servedAt.push_back(clock.ElapsedMs());
                              }});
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
