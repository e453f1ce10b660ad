#include "game/daily_limits.hpp"

#include <gtest/gtest.h>

#include "platform/numbers.hpp"
#include "support/temp_dir.hpp"

namespace {

// A caller's line of ZQDAILY.DAT as found, then one question counted: today's
// counts are read through any run of blanks or tabs, a missing count is 0,
// and another day's line starts again from nothing.
TEST(DailyLimits, StoredCountsReadAsWritten) {
  struct Case {
    const char* stored;  // after the padded name
    int questions;       // after one more question
    int rounds;
  };
  const Case cases[] = {
      {" 03-21-2026 2 1", 3, 1}, {"  03-21-2026\t7   4  ", 8, 4}, {" 03-21-2026 5", 6, 0},
      {" 03-21-2026", 1, 0},     {" 03-20-2026 9 9", 1, 0},       {"", 1, 0},
  };
  for (const Case& c : cases) {
    hwtest::TempDir dir;
    dir.Write("ZQDAILY.DAT", hw::PadField("JOHN DOE", 30) + c.stored + "\r\n");
    const zq::DailyCount count = zq::CountQuestion("JOHN DOE", {2026, 3, 21, 14, 0, 0, 0});
    EXPECT_EQ(count.questions, c.questions) << c.stored;
    EXPECT_EQ(count.rounds, c.rounds) << c.stored;
  }
}

}  // namespace
