#pragma once
// The order questions are asked in: by number (the game's own way), or
// shuffled per player and month; and the answers of a question shuffled per
// player, so that callers on several accounts cannot share a key of letters.
// Shuffles are seeded, never random: a player who hangs up comes back to the
// same sequence.
#include <cstdint>
#include <string>
#include <vector>

#include "game/game_options.hpp"
#include "game/trivia_state.hpp"
#include "platform/clock.hpp"

namespace zq {

// A fixed 64-bit hash of a text (FNV-1a), the seed of every shuffle.
uint64_t SeedOf(const std::string& text);
// 0 .. count - 1 in the order a seed gives (Fisher-Yates on mt19937_64).
std::vector<size_t> SeededOrder(size_t count, uint64_t seed);

// What the round needs to know to ask in the options' order.
struct AskOrder {
  const GameOptions& options;
  std::string userName;
  hw::LocalTime now;
};

// Loads the question at the player's place (questionNumberText): its number
// in order, or its position in the player's shuffled sequence.
bool LoadPlaceQuestion(TriviaState& trivia, const AskOrder& order);
// Moves the place on and loads that question; false as for AdvanceQuestion.
bool AdvancePlace(TriviaState& trivia, const AskOrder& order);
// The non-blank answers of the loaded question put in the player's order, the
// right-answer letter following its answer.
void ShuffleAnswers(TriviaState& trivia, const std::string& userName);

}  // namespace zq
