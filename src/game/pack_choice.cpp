/*
 * Settles which question file the coming round reads. ChoosePack takes the packs open at the
 * caller's level: with none it tells the caller, with one it takes that without a word, and with
 * more it draws a list and asks until the answer fits. The result goes into questionFilePath,
 * which is left untouched when the answer is false.
 */
#include "game/pack_choice.hpp"

#include "door/input.hpp"
#include "game/round.hpp"
#include "platform/numbers.hpp"
#include "screen/clearing.hpp"
#include "screen/text_output.hpp"

namespace zq {

namespace {

constexpr int32_t kChoiceTimeoutSeconds = 120;
constexpr int16_t kFirstPackRow = 5;

void Line(Game& game, const std::string& text, int16_t fg, int16_t row) {
  hw::DisplayText(game.door, text, {.fg = fg, .bg = 0, .row = row, .col = 13, .newlineAfter = 1});
}

void DrawList(Game& game, const std::vector<QuestionPack>& packs) {
  hw::ClearScreen(game.door, 0);
  Line(game, "Choose a question pack", 11, 3);
  for (size_t i = 0; i < packs.size(); ++i) {
    Line(game, std::to_string(i + 1) + " = " + packs[i].title, 15,
         static_cast<int16_t>(kFirstPackRow + i));
  }
  // One blank row parts this from the packs: nine packs fill rows 5 to 13 and this goes on 15,
  // above the prompt on 20.
  Line(game, "Q = back to the menu", 15, static_cast<int16_t>(kFirstPackRow + packs.size() + 1));
}

// The pack's index, or packs.size() for Q.
size_t ReadChoice(Game& game, size_t count) {
  const hw::InputOptions prompt{.maxLength = 0,
                                .timeoutSeconds = kChoiceTimeoutSeconds,
                                .echoFg = 11,
                                .echoBg = 0,
                                .returnAtMax = 1,
                                .prompt = "Your choice: ",
                                .promptFg = 14,
                                .promptBg = 0,
                                .promptRow = 20,
                                .promptCol = 13,
                                .echo = 1};
  for (;;) {
    hw::GetInput(game.door, prompt);
    const std::string choice = hw::Upper(hw::Trim(game.door.session.inputText));
    if (choice == "Q") return count;
    // One digit is enough because kMaxPacks is 9. Testing for '1' first keeps the difference from
    // going negative before the cast; with two packs "3" fails, since 3 is above 2.
    if (choice.size() == 1 && choice[0] >= '1' && static_cast<size_t>(choice[0] - '0') <= count) {
      return static_cast<size_t>(choice[0] - '1');
    }
    EraseRefusedInput(game.door, prompt);
  }
}

}  // namespace

bool ChoosePack(Game& game) {
  const std::vector<QuestionPack> packs = PacksFor(game.options, game.door.session.securityLevel);
  if (packs.empty()) {
    TellCaller(game, kNoPackText);
    return false;
  }
  size_t chosen = 0;
  if (packs.size() > 1) {
    DrawList(game, packs);
    chosen = ReadChoice(game, packs.size());
    // The count stands for Q and is no valid index, so this test must come before packs[chosen].
    if (chosen == packs.size()) return false;
  }
  game.trivia.questionFilePath = packs[chosen].file;
  return true;
}

}  // namespace zq
