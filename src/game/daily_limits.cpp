#include "game/daily_limits.hpp"

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <string_view>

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

// The word of text that starts at or after at (white space skipped), at moved
// past it; empty at the end. No stream for three words: the door links no
// iostreams at all.
std::string_view NextWord(std::string_view text, size_t& at) {
  constexpr std::string_view kBlanks = " \t\n\v\f\r";
  const size_t from = std::min(text.find_first_not_of(kBlanks, at), text.size());
  at = std::min(text.find_first_of(kBlanks, from), text.size());
  return text.substr(from, at - from);
}

DayLine Parse(const std::string& value) {
  size_t at = 0;
  const std::string_view date = NextWord(value, at);
  const std::string_view questions = NextWord(value, at);
  const std::string_view rounds = NextWord(value, at);
  return {std::string(date), {hw::TextToInt32Clamped(questions), hw::TextToInt32Clamped(rounds)}};
}

// Today's count changed by change (which may leave it), under the lock; the
// lines of other days are dropped on the way: the file holds one day.
DailyCount Update(const std::string& userName, const hw::LocalTime& now,
                  const std::function<void(DailyCount&)>& change) {
  const std::string today = hw::DateText(now);
  DailyCount count;
  const auto make = [&](const std::optional<std::string>& old) {
    if (old && Parse(*old).date == today) count = Parse(*old).count;
    change(count);
    return today + " " + hw::PlainNumber(count.questions) + " " + hw::PlainNumber(count.rounds);
  };
  Daily().Update(PlayerKey(userName), make, [&](const std::string&, const std::string& value) {
    return Parse(value).date == today;
  });
  return count;
}

}  // namespace

bool HasDailyLimit(const GameOptions& options) {
  return options.questionsPerDay > 0 || options.roundsPerDay > 0;
}

bool LimitReached(const GameOptions& options, const DailyCount& count) {
  return (options.questionsPerDay > 0 && count.questions >= options.questionsPerDay) ||
         (options.roundsPerDay > 0 && count.rounds >= options.roundsPerDay);
}

bool StartRound(const GameOptions& options, const std::string& userName, const hw::LocalTime& now) {
  bool started = false;
  Update(userName, now, [&](DailyCount& count) {
    started = !LimitReached(options, count);
    if (started && count.rounds < INT32_MAX) ++count.rounds;
  });
  return started;
}

DailyCount CountQuestion(const std::string& userName, const hw::LocalTime& now) {
  return Update(userName, now, [](DailyCount& count) {
    if (count.questions < INT32_MAX) ++count.questions;
  });
}

}  // namespace zq
