/*
 * Checks that a right answer adds ten to a score held as text, with blanks ignored, empty text
 * counting as zero and 32767 as the ceiling.
 */
#include <gtest/gtest.h>

#include "game/round.hpp"

namespace {

TEST(RoundScore, RightAnswerAddsTenUpToTheLargestScore) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "10"},  {"0", "10"},        {"120      ", "130"}, {" 7 ", "17"},
      {"-5", "5"}, {"32757", "32767"}, {"32760", "32767"},   {"32767", "32767"},
  };
  for (const auto& [before, after] : cases) {
    EXPECT_EQ(zq::ScoreAfterRightAnswer(before), after) << '"' << before << '"';
  }
}

}  // namespace
