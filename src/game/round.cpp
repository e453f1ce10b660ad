/*
 * Runs the trivia round: it loads the player and place, then loops over drawing the screen,
 * reading a key and acting on it. The state lives in game.trivia, where an answer changes the
 * score, streak and round totals before the place moves on. Once play has begun, each way out goes
 * through SaveRound, which writes the player record, the league entry and the pack's place. The
 * caller's key travels from ReadRoundKey to CheckAnswer in the door session's inputText, so
 * nothing may read other input between the two.
 */
#include "game/round.hpp"

#include <algorithm>

#include "door/file_display.hpp"
#include "door/input.hpp"
#include "door/pause_prompts.hpp"
#include "game/daily_limits.hpp"
#include "game/exit_sequence.hpp"
#include "game/league_ledger.hpp"
#include "game/live_nodes.hpp"
#include "game/pack_places.hpp"
#include "game/player_file.hpp"
#include "game/question_file.hpp"
#include "game/question_order.hpp"
#include "platform/numbers.hpp"
#include "screen/clearing.hpp"
#include "screen/local_video.hpp"
#include "screen/text_output.hpp"

namespace zq {

namespace {

constexpr int16_t kVerdictSeconds = 2;

// The answer prompt; its time limit is the sysop's (120 seconds unless set).
hw::InputOptions AnswerPrompt(const Game& game) {
  return {.maxLength = 0,
          .timeoutSeconds = game.options.answerSeconds,
          .echoFg = 3,
          .echoBg = 0,
          .returnAtMax = 1,
          .prompt = "YOUR ANSWER =====> ",
          .promptFg = 11,
          .promptBg = 0,
          .promptRow = 21,
          .promptCol = 4,
          .echo = 1};
}

void Text(Game& game, const std::string& text, int16_t fg, int16_t row, int16_t col) {
  hw::DisplayText(game.door, text, {.fg = fg, .bg = 0, .row = row, .col = col, .newlineAfter = 1});
}

// Compares the whole text, already upper-cased by the caller, so "AB", an empty line and the
// timeout's "-1" are all refused.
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
  const hw::InputOptions prompt = AnswerPrompt(game);
  for (;;) {
    hw::GetInput(game.door, prompt);
    std::string key = hw::Upper(game.door.session.inputText);
    if (IsRoundKey(key)) return key;
    // Needs the same prompt that was just shown, since the cells to blank are worked out from its
    // row, column and length.
    EraseRefusedInput(game.door, prompt);
  }
}

void Save(Game& game) {
  game.trivia.playerFilePath = kPlayerFileName;
  SavePlayer(game.trivia, game.door.session.userName, game.door.clock.Now());
  RecordLeagueRound({.playerName = game.trivia.playerName,
                     .points = game.trivia.roundPoints,
                     .answered = game.trivia.roundAnswered,
                     .node = game.door.session.nodeNumber});
  // Cleared only after the league entry has taken them; left standing, a later save in this
  // session would report the same points again.
  game.trivia.roundPoints = 0;
  game.trivia.roundAnswered = 0;
}

// A pack other than ZQ.DAT keeps its place beside the record, which keeps its own.
void SaveRound(Game& game) {
  std::string packPlace;
  // Must come before Save, which writes the place held in game.trivia into the player record.
  // packPlace carries the pack's own place across that save to KeepPackPlace.
  PutBackRecordPlace(game.trivia, packPlace);
  Save(game);
  KeepPackPlace(game.trivia, game.door.session.userName, packPlace);
}

AskOrder OrderOf(Game& game) {
  return {game.options, game.door.session.userName, game.door.clock.Now()};
}

// The day's count of a caller the sysop limits: a round refused, or counted.
bool RoundAllowedToday(Game& game) {
  if (!HasDailyLimit(game.options)) return true;
  // StartRound both tests and counts, so call it once for each round.
  if (StartRound(game.options, game.door.session.userName, game.door.clock.Now())) return true;
  TellCaller(game, kDailyLimitText);
  return false;
}

// After an answer: whether the day's questions are used up (counted as answered,
// so a hang-up keeps the count).
bool QuestionsUsedUp(Game& game) {
  if (!HasDailyLimit(game.options)) return false;
  const DailyCount count = CountQuestion(game.door.session.userName, game.door.clock.Now());
  // A questionsPerDay of 0 sets no question limit, though answers are still counted while another
  // daily limit applies. With a limit of 10, the tenth answer ends the round.
  return game.options.questionsPerDay > 0 && count.questions >= game.options.questionsPerDay;
}

void TellNoQuestions(Game& game) {
  // Reached when no next question could be loaded; records in the file then mean that the
  // numbering, not an empty file, is the cause.
  TellCaller(game, HasQuestions(game.trivia) ? kNoQuestionOneText : kNoQuestionsText);
}

void ViewTopTen(Game& game) {
  WriteCallerTopTen(game);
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

void TellCaller(Game& game, const std::string& text) {
  hw::ClearScreen(game.door, 0);
  hw::DisplayText(game.door, text, {.fg = 12, .bg = 0, .row = 12, .newlineAfter = 1, .centre = 1});
  hw::PressEnter(game.door);
}

void EraseRefusedInput(hw::Door& door, const hw::InputOptions& prompt) {
  const hw::DoorSession& s = door.session;
  constexpr int kLastColumn = 80, kLastRow = 23;
  const int row = prompt.promptRow,
            entry = prompt.promptCol + static_cast<int>(prompt.prompt.size());
  // The round's prompt has 19 characters from column 4, so typing starts at column 23 and 58 cells
  // remain up to column 80.
  const int firstRowCells = std::max(0, kLastColumn + 1 - entry);
  // After a timeout the input is gone but the cursor stands where it ended;
  // after ENTER the cursor is on the line below it.
  const bool timedOut = s.inputText == "-1" && s.cursorRow == row;
  // A timeout leaves "-1" in inputText, so the typed length comes from the cursor instead. The row
  // test above tells it from a caller who typed "-1" and pressed ENTER, which moves the cursor
  // down.
  const int typed = timedOut ? s.cursorColumn - entry : static_cast<int>(s.inputText.size());
  // After 60 characters from column 23, two stand on row 22 and ENTER leaves the cursor on row 23,
  // so row 22 is the last to clear.
  const int lastRow = typed > firstRowCells ? std::min<int>(s.cursorRow - 1, kLastRow) : row;
  if (typed > 0) {
    hw::DisplayText(door, std::string(static_cast<size_t>(std::min(typed, firstRowCells)), ' '),
                    {.fg = prompt.echoFg,
                     .bg = prompt.echoBg,
                     .row = static_cast<int16_t>(row),
                     .col = static_cast<int16_t>(entry)});
  }
  // A wrapped input went on from column 1 of the rows below.
  for (int r = row + 1; r <= lastRow; ++r) hw::ClearToEol(door, static_cast<int16_t>(r), 1, 0);
}

std::string ScoreAfterRightAnswer(const std::string& scoreText) {
  // Added in 32 bits so that the sum can pass the 16-bit limit before it is cut: 32760 gives
  // 32770, then 32767.
  const int32_t score = int32_t{ScoreValue(scoreText)} + kPointsPerAnswer;
  return hw::PlainNumber(score > kMaxScore ? kMaxScore : score);
}

void ShowRoundScreen(Game& game) {
  const TriviaState& t = game.trivia;
  NotePresence(game, hw::NodeActivity::kRound);
  hw::ClearScreen(game.door, 0);
  // The background file is drawn first, as the texts below are placed on top of it.
  hw::ShowFile(game.door, "0002.DAT", 0, 0);
  // Shows the number stored in the record; with shuffled questions questionNumberText is a
  // position and may differ.
  Text(game, t.questionNumberField, 10, 20, 10);
  Text(game, "Your Score", 7, 19, 5);
  Text(game, t.scoreText, 15, 19, 17);
  Text(game, "STATUS:", 7, 19, 42);
  if (game.options.showStreak) {
    // Between the score and the scoreboard's divider at column 35.
    Text(game, "Streak", 7, 19, 24);
    Text(game, hw::PlainNumber(t.streak), 15, 19, 31);
  }
  Text(game, hw::Trim(t.questionText), 14, 4, 2);
  static const char* const kLabels[] = {"A.", "B.", "C.", "D."};
  for (int16_t i = 0; i < 4; ++i) Text(game, kLabels[i], 15, static_cast<int16_t>(8 + i), 6);
  for (int16_t i = 0; i < 4; ++i) {
    Text(game, hw::Trim(t.answerTexts[i]), 14, static_cast<int16_t>(8 + i), 9);
  }
}

void CheckAnswer(Game& game) {
  const bool right = hw::Upper(hw::Trim(game.door.session.inputText)) ==
                     hw::Upper(hw::Trim(game.trivia.rightAnswer));
  if (right) game.trivia.scoreText = ScoreAfterRightAnswer(game.trivia.scoreText);
  // The streak counts right answers in a row, so one wrong answer sets it back to 0.
  game.trivia.streak = right ? game.trivia.streak + 1 : 0;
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
  // Read from the loaded question, so with shuffled answers this is the letter the caller saw on
  // the screen. A blank or other value outside A to D shows no hint.
  const std::string letter = hw::Upper(hw::Trim(game.trivia.rightAnswer));
  if (!right && game.options.showRightAnswer && letter.size() == 1 && letter >= "A" &&
      letter <= "D") {
    Text(game, "Answer: " + letter, 15, 19, 58);
  }
  hw::WaitSeconds(game.door, kVerdictSeconds);
}

void PlayRound(Game& game) {
  game.trivia.playerFilePath = kPlayerFileName;
  LoadPlayer(game.trivia, game.door.session.userName);
  // Follows LoadPlayer, which fills in the place from the player record; the other way round, that
  // load would overwrite the pack's place.
  TakePackPlace(game.trivia, game.door.session.userName);
  if (!HasQuestions(game.trivia)) {
    TellNoQuestions(game);
    return;
  }
  // Asked only once questions are known to exist, so an empty file does not use up one of the
  // caller's rounds.
  if (!RoundAllowedToday(game)) return;
  // Built once, so the whole round keeps the date and the shuffled sequence it started with.
  const AskOrder order = OrderOf(game);
  LoadPlaceQuestion(game.trivia, order);
  for (;;) {
    ShowRoundScreen(game);
    const std::string key = ReadRoundKey(game);
    if (key == "A" || key == "B" || key == "C" || key == "D") {
      CheckAnswer(game);
      // The place moves on before any save below, so a caller who leaves after an answer comes
      // back to the next question, not the one just answered.
      if (!AdvancePlace(game.trivia, order)) {
        // Keep the points of this round before leaving it.
        SaveRound(game);
        TellNoQuestions(game);
        return;
      }
      if (QuestionsUsedUp(game)) {
        SaveRound(game);
        TellCaller(game, kDailyLimitText);
        return;
      }
      hw::ClearScreen(game.door, 0);
    } else if (key == "V") {
      ViewTopTen(game);
    } else if (key == "H") {
      ShowHelp(game);
    } else if (key == "Q") {
      SaveRound(game);
      return;
    } else if (key == "E") {
      // The save must come first, because ExitSequence does not return here.
      SaveRound(game);
      ExitSequence(game);
    }
    // R: the same question again.
  }
}

}  // namespace zq
