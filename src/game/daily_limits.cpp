#include "game/daily_limits.hpp"

#include <sstream>

#include "game/player_record.hpp"
#include "game/side_file.hpp"
#include "platform/numbers.hpp"

namespace zq {

namespace {

// "mm-dd-yyyy questions rounds".
struct DayLine {
  std::string date;
  DailyCount count;
};

SideFile Daily() { return SideFile(kDailyFileName, player_layout::kNameWidth); }

DayLine Parse(const std::string& value) {
  std::istringstream in(value);
  std::string date, questions, rounds;
  in >> date >> questions >> rounds;
  return {date, {hw::TextToInt32Clamped(questions), hw::TextToInt32Clamped(rounds)}};
}

DailyCount Add(const std::string& userName, const hw::LocalTime& now, int32_t questions,
               int32_t rounds) {
  const std::string today = hw::DateText(now);
  DailyCount count;
  const auto make = [&](const std::optional<std::string>& old) {
    if (old && Parse(*old).date == today) count = Parse(*old).count;
    count.questions += questions;
    count.rounds += rounds;
    return today + " " + hw::PlainNumber(count.questions) + " " + hw::PlainNumber(count.rounds);
  };
  // The lines of other days are dropped on the way: the file holds one day.
  Daily().Update(PlayerKey(userName), make, [&](const std::string&, const std::string& value) {
    return Parse(value).date == today;
  });
  return count;
}

}  // namespace

bool HasDailyLimit(const GameOptions& options) {
  return options.questionsPerDay > 0 || options.roundsPerDay > 0;
}

DailyCount CountToday(const std::string& userName, const hw::LocalTime& now) {
  const auto value = Daily().Get(PlayerKey(userName));
  if (!value) return {};
  const DayLine line = Parse(*value);
  return line.date == hw::DateText(now) ? line.count : DailyCount{};
}

bool LimitReached(const GameOptions& options, const DailyCount& count) {
  return (options.questionsPerDay > 0 && count.questions >= options.questionsPerDay) ||
         (options.roundsPerDay > 0 && count.rounds >= options.roundsPerDay);
}

DailyCount CountRound(const std::string& userName, const hw::LocalTime& now) {
  return Add(userName, now, 0, 1);
}

DailyCount CountQuestion(const std::string& userName, const hw::LocalTime& now) {
  return Add(userName, now, 1, 0);
}

}  // namespace zq
