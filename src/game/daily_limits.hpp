#pragma once
// The sysop's limits per caller and day: questions answered and rounds
// started, counted in ZQDAILY.DAT as they happen (a caller who hangs up keeps
// the count), forgotten once the date moves on.
#include <cstdint>
#include <string>

#include "game/game_options.hpp"
#include "platform/clock.hpp"

namespace zq {

inline constexpr const char* kDailyFileName = "ZQDAILY.DAT";
inline constexpr const char* kDailyLimitText =
    "You have played all you may today. Please come back tomorrow.";

struct DailyCount {
  int32_t questions = 0;
  int32_t rounds = 0;
};

bool HasDailyLimit(const GameOptions& options);
// Whether the count has reached a limit of the options.
bool LimitReached(const GameOptions& options, const DailyCount& count);
// Counts a new round unless a limit is reached already (one look under the
// file's lock, so two nodes of one caller cannot both slip past); whether the
// round may start.
bool StartRound(const GameOptions& options, const std::string& userName, const hw::LocalTime& now);
// Adds an answered question to today's count and returns the new count.
DailyCount CountQuestion(const std::string& userName, const hw::LocalTime& now);

}  // namespace zq
