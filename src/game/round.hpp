#pragma once
// The trivia round: one question at a time, answered with A to D, 10 points for
// each right answer.
#include <cstdint>
#include <string>

#include "door/input.hpp"
#include "game/game_main.hpp"
#include "game/player_file.hpp"

namespace zq {

inline constexpr int16_t kPointsPerAnswer = 10;
inline constexpr const char* kPlayerFileName = "PLAYERS.DAT";
inline constexpr const char* kNoQuestionsText =
    "No questions are installed. Please tell the sysop.";
// The file holds questions, but no question 1 to start the sequence again from.
inline constexpr const char* kNoQuestionOneText =
    "The questions cannot be asked in order. Please tell the sysop.";

// Plays until the caller presses Q (returns, for the main menu) or E (the exit
// sequence; never returns). Also returns when the question file holds no
// question to ask, after telling the caller.
void PlayRound(Game& game);
// A message alone on a cleared screen, then the pause prompt.
void TellCaller(Game& game, const std::string& text);
// Clears the screen and draws the round screen for the current question.
void ShowRoundScreen(Game& game);
// Compares the caller's input with the right answer, updates the score and shows
// the verdict for two seconds.
void CheckAnswer(Game& game);
// Blanks what a refused input left after its prompt (asked with `prompt`, the
// prompt's text without colour codes), so that the next try starts on a clean
// line: "AB" then "7" would show "7B".
void EraseRefusedInput(hw::Door& door, const hw::InputOptions& prompt);
// scoreText after a right answer: 10 more, never past kMaxScore.
std::string ScoreAfterRightAnswer(const std::string& scoreText);

}  // namespace zq
