#include "game/round.hpp"

#include "bulletin/top_ten.hpp"
#include "door/file_display.hpp"
#include "door/input.hpp"
#include "door/pause_prompts.hpp"
#include "game/exit_sequence.hpp"
#include "game/league_ledger.hpp"
#include "game/player_file.hpp"
#include "game/question_file.hpp"
#include "platform/numbers.hpp"
#include "screen/clearing.hpp"
#include "screen/local_video.hpp"
#include "screen/text_output.hpp"

namespace zq {

namespace {

constexpr int32_t kAnswerTimeoutSeconds = 120;
constexpr int16_t kVerdictSeconds = 2;

const hw::InputOptions kAnswerPrompt{.maxLength = 0,
                                     .timeoutSeconds = kAnswerTimeoutSeconds,
                                     .echoFg = 3,
                                     .echoBg = 0,
                                     .returnAtMax = 1,
                                     .prompt = "YOUR ANSWER =====> ",
                                     .promptFg = 11,
                                     .promptBg = 0,
                                     .promptRow = 21,
                                     .promptCol = 4,
                                     .echo = 1};

void Text(Game& game, const std::string& text, int16_t fg, int16_t row, int16_t col) {
  hw::DisplayText(game.door, text, {.fg = fg, .bg = 0, .row = row, .col = col, .newlineAfter = 1});
}

bool IsRoundKey(const std::string& key) {
  static const char* const kKeys[] = {"A", "B", "C", "D", "E", "Q", "R", "V", "H"};
  for (const char* k : kKeys) {
    if (key == k) return true;
  }
  return false;
}

// Waits for one of the round's keys; anything else (a timeout too) asks again
// without redrawing.
std::string ReadRoundKey(Game& game) {
  for (;;) {
    hw::GetInput(game.door, kAnswerPrompt);
    std::string key = hw::Upper(game.door.session.inputText);
    if (IsRoundKey(key)) return key;
  }
}

void Save(Game& game) {
  game.trivia.playerFilePath = kPlayerFileName;
  SavePlayer(game.trivia, game.door.session.userName, game.door.clock.Now());
  RecordLeagueRound({.playerName = game.trivia.playerName,
                     .points = game.trivia.roundPoints,
                     .answered = game.trivia.roundAnswered,
                     .node = game.door.session.nodeNumber});
  game.trivia.roundPoints = 0;
  game.trivia.roundAnswered = 0;
}

void TellNoQuestions(Game& game) {
  hw::ClearScreen(game.door, 0);
  const char* text = HasQuestions(game.trivia) ? kNoQuestionOneText : kNoQuestionsText;
  hw::DisplayText(game.door, text,
                  {.fg = 12, .bg = 0, .row = 12, .newlineAfter = 1, .centre = 1});
  hw::PressEnter(game.door);
}

void ViewTopTen(Game& game) {
  WriteTopTen(game.door.session, game.door.clock.Now(), hw::TextToInt32(game.trivia.scoreText));
  hw::AskTopTen(game.door, "N");
  hw::PressEnter(game.door);
}

void ShowHelp(Game& game) {
  hw::ClearScreen(game.door, 0);
  hw::ShowAnsiFile(game.door, "HELP.DAT", 0, 0);
  hw::PressEnter(game.door);
  hw::ClearScreen(game.door, 0);
}

}  // namespace

std::string ScoreAfterRightAnswer(const std::string& scoreText) {
  const int32_t score = int32_t{ScoreValue(scoreText)} + kPointsPerAnswer;
  return hw::PlainNumber(score > kMaxScore ? kMaxScore : score);
}

void ShowRoundScreen(Game& game) {
  const TriviaState& t = game.trivia;
  hw::ClearScreen(game.door, 0);
  hw::ShowFile(game.door, "0002.DAT", 0, 0);
  Text(game, t.questionNumberField, 10, 20, 10);
  Text(game, "Your Score", 7, 19, 5);
  Text(game, t.scoreText, 15, 19, 17);
  Text(game, "STATUS:", 7, 19, 42);
  Text(game, hw::Trim(t.questionText), 14, 4, 2);
  static const char* const kLabels[] = {"A.", "B.", "C.", "D."};
  for (int16_t i = 0; i < 4; ++i) Text(game, kLabels[i], 15, 8 + i, 6);
  for (int16_t i = 0; i < 4; ++i) Text(game, hw::Trim(t.answerTexts[i]), 14, 8 + i, 9);
}

void CheckAnswer(Game& game) {
  const bool right = hw::Upper(hw::Trim(game.door.session.inputText)) ==
                     hw::Upper(hw::Trim(game.trivia.rightAnswer));
  if (right) game.trivia.scoreText = ScoreAfterRightAnswer(game.trivia.scoreText);
  game.trivia.roundAnswered += 1;
  if (right) game.trivia.roundPoints += kPointsPerAnswer;
  hw::DisplayText(game.door, right ? "CORRECT " : "WRONG",
                  {.fg = 14,
                   .bg = 0,
                   .blink = 1,
                   .bell = static_cast<int16_t>(right ? 0 : 1),
                   .row = 19,
                   .col = 51,
                   .newlineAfter = 1});
  hw::WaitSeconds(game.door, kVerdictSeconds);
}

void PlayRound(Game& game) {
  game.trivia.playerFilePath = kPlayerFileName;
  LoadPlayer(game.trivia, game.door.session.userName);
  if (!HasQuestions(game.trivia)) {
    TellNoQuestions(game);
    return;
  }
  LoadCurrentQuestion(game.trivia);
  for (;;) {
    ShowRoundScreen(game);
    const std::string key = ReadRoundKey(game);
    if (key == "A" || key == "B" || key == "C" || key == "D") {
      CheckAnswer(game);
      if (!AdvanceQuestion(game.trivia)) {
        // Keep the points of this round before leaving it.
        Save(game);
        TellNoQuestions(game);
        return;
      }
      hw::ClearScreen(game.door, 0);
    } else if (key == "V") {
      ViewTopTen(game);
    } else if (key == "H") {
      ShowHelp(game);
    } else if (key == "Q") {
      Save(game);
      return;
    } else if (key == "E") {
      Save(game);
      ExitSequence(game);
    }
    // R: the same question again.
  }
}

}  // namespace zq
