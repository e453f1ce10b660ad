/*
 * Holds the caller at a prompt between screens and shows the top-ten bulletin. Both pauses share
 * one pattern: move off the prompt row, note the cursor, show the prompt, wait in GetInput, then,
 * for ANSI callers, wipe the prompt and put the noted cursor back. Callers without ANSI get the
 * prompt as ordinary text in the flow of output, and it stays there. AskTopTen finds the
 * bulletin's name through a small data file, prints the bulletin's lines and ends in the ENTER
 * pause.
 */
#include "door/pause_prompts.hpp"

#include <array>
#include <string>
#include <vector>

#include "door/input.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"
#include "screen/clearing.hpp"
#include "screen/local_video.hpp"
#include "screen/text_output.hpp"

namespace hw {
namespace {

constexpr int16_t kPromptRow = 23;
constexpr uint64_t kShortestTopTenData = 10;  // bytes; anything shorter is damaged

const std::string kAnsiPressEnter = " Press (%}ENTER}) to Continue ";
// The plain prompts are centred by their own leading blanks, for 80 columns: here 27 blanks plus
// 27 characters of text, in the next one 20 plus 40. The ANSI texts carry colour codes instead and
// must go through ShowAnsiPrompt, which has them interpreted and centred.
const std::string kPlainPressEnter = std::string(27, ' ') + " Press (ENTER) to Continue ";
const std::string kAnsiContinueOrExit = " Press (%}ENTER}) to Continue or (%}E}) to Exit ";
const std::string kPlainContinueOrExit =
    std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit";
const std::string kTopTenOffer =
    std::string(16, ' ') + "Would you like to see the Top Ten List? [Y/n] > ";
const std::string kTopTenMissing = "Sorry, couldn't find the Top Ten List!";

// Colours of the first 14 lines of the plain bulletin: title, date line, upper
// rule, first place, places 2 to 10, lower rule.
constexpr std::array<int16_t, 14> kBulletinColours = {15, 10, 14, 12, 11, 11, 11,
                                                      11, 11, 11, 11, 11, 11, 14};

// One key (or ENTER) without echo; the input ends without a line break.
const InputOptions kOneHiddenKey{.maxLength = 1,
                                 .timeoutSeconds = 0,
                                 .echoFg = 10,
                                 .echoBg = 0,
                                 .returnAtMax = 1,
                                 .prompt = "",
                                 .promptFg = 11,
                                 .promptBg = 0,
                                 .promptRow = 0,
                                 .promptCol = 0,
                                 .echo = 0};
// The ENTER pause: up to 80 keys without echo, ended by ENTER only.
const InputOptions kHiddenLine{.maxLength = 80,
                               .timeoutSeconds = 0,
                               .echoFg = 0,
                               .echoBg = 0,
                               .returnAtMax = 0,
                               .prompt = "",
                               .promptFg = 11,
                               .promptBg = 0,
                               .promptRow = 0,
                               .promptCol = 0,
                               .echo = 0};

void ShowAnsiPrompt(Door& door, const std::string& prompt) {
  DisplayText(door, prompt,
              {.fg = 12, .bg = 0, .row = kPromptRow, .col = 1, .centre = 1, .colourCodes = 1});
}

// The name of the plain bulletin from the top-ten data file, when it is there.
// Returns false when the data file is damaged (it is removed then).
bool ReadBulletinName(Door& door) {
  const std::string dataFile = Trim(door.session.programName) + ".BUL";
  if (!FileExists(dataFile)) return true;
  // A length that cannot be had counts as 0, so such a file is removed like one of 0 to 9 bytes.
  if (FileLength(dataFile).value_or(0) < kShortestTopTenData) {
    DeleteFile(dataFile);
    return false;
  }
  const std::vector<std::string> lines = ReadTextLines(dataFile, 1);
  if (lines.empty()) throw RuntimeError(kErrInputPastEnd, 0, dataFile + " line 1: missing");
  door.session.bulletinFileName = lines[0];
  return true;
}

}  // namespace

// The noted position is taken after the line break, so it never names the row that the ANSI branch
// clears before and after the wait.
void PressEnter(Door& door) {
  DoorSession& s = door.session;
  if (s.cursorRow == kPromptRow) NewLines(door, 1);
  int16_t row = s.cursorRow, col = s.cursorColumn;
  if (s.ansiGraphics) {
    ClearToEol(door, kPromptRow, 1, 0);
    ShowAnsiPrompt(door, kAnsiPressEnter);
  } else {
    if (s.cursorRow < kPromptRow) NewLines(door, 1);
    DisplayText(door, kPlainPressEnter, {.fg = 15, .bg = 0});
  }
  s.noNewlineOnce = true;
  GetInput(door, kHiddenLine);
  if (s.ansiGraphics) {
    ClearToEol(door, kPromptRow, 1, 0);
    s.cursorRow = row;
    s.cursorColumn = col;
  }
}

// The answer is not judged here: it stays in door.session.inputText, where the code that called
// this must look for the E before another input replaces it.
void ContinueOrExit(Door& door) {
  DoorSession& s = door.session;
  if (s.cursorRow == kPromptRow) {
    NewLines(door, 1);
  } else {
    ClearToEol(door, kPromptRow, 1, 0);
  }
  int16_t row = s.cursorRow, col = s.cursorColumn;
  if (s.ansiGraphics) {
    ShowAnsiPrompt(door, kAnsiContinueOrExit);
  } else {
    if (s.cursorRow < kPromptRow) NewLines(door, 1);
    DisplayText(door, kPlainContinueOrExit, {.fg = 15, .bg = 0, .newlineAfter = 1});
  }
  s.noNewlineOnce = true;
  GetInput(door, kOneHiddenKey);
  if (s.ansiGraphics) {
    ClearToEol(door, kPromptRow, 1, 0);
    s.cursorRow = row;
    s.cursorColumn = col;
  }
}

// Only an ask of "Y" or "y" puts the question; with any other value the list is shown at once. At
// the question only N declines, so a bare ENTER goes on to the list, as the capital Y in the
// prompt promises.
void AskTopTen(Door& door, const std::string& ask) {
  DoorSession& s = door.session;
  ClearScreen(door, 0);
  if (Upper(ask) == "Y") {
    DisplayText(door, kTopTenOffer, {.fg = 14, .bg = 0, .row = 11, .col = 1});
    // A copy, because the constant also serves ContinueOrExit, which must stay without echo.
    InputOptions answer = kOneHiddenKey;
    answer.echo = 1;
    GetInput(door, answer);
    if (Upper(s.inputText) == "N") return;
  }
  if (!ReadBulletinName(door)) {
    NewLines(door, 2);
    DisplayText(door, kTopTenMissing,
                {.fg = 12, .bg = 0, .bell = 1, .newlineAfter = 1, .centre = 1});
    PressEnter(door);
    return;
  }

  ClearScreen(door, 0);
  // Without a data file the name already in the session is used, so an empty one here can come
  // from there or from a blank first line.
  const std::string bulletin = Trim(s.bulletinFileName);
  if (bulletin.empty()) {
    throw RuntimeError(kErrBadFileName, 0,
                       Trim(s.programName) + ".BUL line 1: (empty) is no bulletin's name");
  }
  // A missing bulletin, or one shorter than its 14 lines, is a run-time error.
  const std::vector<std::string> lines = ReadTextLines(bulletin, kBulletinColours.size());
  for (size_t i = 0; i < kBulletinColours.size(); ++i) {
    if (i >= lines.size()) {
      throw RuntimeError(kErrInputPastEnd, 0,
                         bulletin + " line " + std::to_string(i + 1) + ": missing (it has " +
                             std::to_string(lines.size()) + " lines)");
    }
    DisplayText(door, lines[i], {.fg = kBulletinColours[i], .bg = 0, .newlineAfter = 1});
  }
  PressEnter(door);
}

}  // namespace hw
