/*
 * Takes a caller from the start of the door through the start-up work and the opening screens into
 * the main menu, which loops until the exit sequence ends the session. GameMain builds the Game
 * that the other functions share, opens the door and runs RunGame inside the error trap. Each
 * prompt leaves its answer in the door session's inputText, where the code after it picks it up.
 * DrawMenu, ReadMenuChoice and MainMenu each know the menu's keys, so a key added to one has to be
 * added to the others.
 */
#include "game/game_main.hpp"

#include <ctime>
#include <stdexcept>

#include "door/error_report.hpp"
#include "door/file_display.hpp"
#include "door/input.hpp"
#include "door/open_door.hpp"
#include "door/pause_prompts.hpp"
#include "game/duel.hpp"
#include "game/exit_sequence.hpp"
#include "game/league_ledger.hpp"
#include "game/live_nodes.hpp"
#include "game/pack_choice.hpp"
#include "game/pack_places.hpp"
#include "game/round.hpp"
#include "game/session_log.hpp"
#include "game/sysop_cfg.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"
#include "screen/clearing.hpp"
#include "screen/local_video.hpp"
#include "screen/text_output.hpp"

namespace zq {

namespace {

constexpr int32_t kPromptTimeoutSeconds = 120;
constexpr int16_t kBannerSeconds = 4;

// On the first day of a month every start-up wipes the scores.
void MonthlyReset(Game& game) {
  // The day is taken as the two characters from offset 3, so this depends on DateText writing the
  // month first, as in 03-01.
  if (hw::DateText(game.door.clock.Now()).substr(3, 2) != "01") return;
  // The packs' places go with the records that hold ZQ.DAT's.
  for (const char* name : {kPlayerFileName, kPlacesFileName}) {
    // The try is inside the loop so that a failure with one file still lets the other be deleted.
    try {
      hw::DeleteFile(name);
    } catch (const std::exception&) {
      // As with a failing "del": the start-up goes on.
    }
  }
}

// Uses the first two lines of SYSOP.CFG without a check, so ReadSysopCfg has to return at least
// two. ExitSequence reads both targets again before it copies.
void ReadStartupConfig(Game& game) {
  const std::vector<std::string> cfg = ReadSysopCfg(kSysopCfgStartupLines);
  game.trivia.ansiBulletinTarget = cfg[0];
  game.trivia.plainBulletinTarget = cfg[1];
  // The bulletin copies' folders take temporary files too.
  const time_t now = std::time(nullptr);
  // An unset target is passed over, and both folders are measured against the same moment.
  for (const std::string* target : {&cfg[0], &cfg[1]}) {
    const std::string folder = hw::Trim(*target);
    if (!folder.empty()) hw::RemoveStaleTemporaryFiles(folder, now);
  }
}

// The game's own test: LOCAL alone on the command tail (the door's is looser).
bool StartedLocal(const std::string& commandTail) {
  // Case and leading blanks do not matter, but anything more on the tail does: " local" matches,
  // "LOCAL 2" does not.
  return hw::Upper(hw::TrimLeft(commandTail)) == "LOCAL";
}

// Asks whether the terminal handles ANSI; only E and N matter: both leave.
void AskAnsi(Game& game) {
  hw::ClearScreen(game.door, 0);
  hw::DisplayText(game.door, "This Door game requires Ansi Graphics Does your System support them?",
                  {.fg = 10, .bg = 0, .row = 9, .col = 2, .newlineAfter = 1});
  hw::GetInput(game.door, {.maxLength = 0,
                           .timeoutSeconds = kPromptTimeoutSeconds,
                           .echoFg = 10,
                           .echoBg = 0,
                           .returnAtMax = 1,
                           .prompt = "Your choice please <YES,NO, OR EXIT>",
                           .promptFg = 14,
                           .promptBg = 0,
                           .promptRow = 10,
                           .promptCol = 2,
                           .echo = 1});
  const std::string answer = hw::Upper(game.door.session.inputText);
  // ExitSequence does not return, so coming back from AskAnsi means the caller goes on; an empty
  // answer does too.
  if (answer == "E" || answer == "N") ExitSequence(game);
}

// The banner passes by itself, while the 0001.DAT screen waits for Enter: DrawMenu clears the
// screen first thing and would otherwise wipe it unread.
void OpeningScreens(Game& game) {
  hw::ClearScreen(game.door, 0);
  // The column is ignored: both lines are centred.
  hw::DisplayText(
      game.door, "Initializing Mirrorvault",
      {.fg = 11, .bg = 0, .bell = 1, .row = 12, .col = 30, .newlineAfter = 1, .centre = 1});
  hw::DisplayText(
      game.door, " So please Stand By ....................",
      {.fg = 11, .bg = 0, .bell = 1, .row = 13, .col = 30, .newlineAfter = 1, .centre = 1});
  hw::WaitSeconds(game.door, kBannerSeconds);
  hw::ClearScreen(game.door, 0);
  hw::ShowFile(game.door, "0001.DAT", 0, 0);
  hw::PressEnter(game.door);
}

void DrawMenu(Game& game) {
  hw::Door& door = game.door;
  hw::ClearScreen(door, 0);
  // The background comes first, since the texts below are placed over it at fixed rows and
  // columns.
  hw::ShowFile(door, "0009.DAT", 0, 0);
  hw::DisplayText(door, "Welcome To Gloam-Strider Trivia",
                  {.fg = 15, .bg = 0, .row = 4, .col = 12, .newlineAfter = 1});
  hw::DisplayText(door, door.session.programVersion,
                  {.fg = 11, .bg = 0, .row = 4, .col = 59, .newlineAfter = 1});
  hw::DisplayText(door, "1 = Gloam-strider Trivia",
                  {.fg = 15, .bg = 0, .row = 7, .col = 13, .newlineAfter = 1});
  hw::DisplayText(door, "H = HELP", {.fg = 15, .bg = 0, .row = 11, .col = 13, .newlineAfter = 1});
  DrawLiveMenu(game);
  // The same test as in ReadMenuChoice, so that L is shown exactly when it is accepted.
  if (!JoinedLeagueFolder().empty()) {
    hw::DisplayText(door, "L = LEAGUE STANDINGS",
                    {.fg = 15, .bg = 0, .row = 14, .col = 13, .newlineAfter = 1});
  }
}

// The league's standings bulletin, as the last toss wrote it.
void ShowLeagueStandings(Game& game) {
  hw::ClearScreen(game.door, 0);
  // Needs a joined league: with an empty folder name the path would start at the root.
  // ReadMenuChoice lets L through only when there is one.
  const std::string bulletin = JoinedLeagueFolder() + "/" + kLeagueAnsiBulletin;
  if (hw::FileLength(bulletin)) {
    hw::ShowAnsiFile(game.door, bulletin, 0, 0);
  } else {
    hw::DisplayText(game.door, "No league standings have come in yet.",
                    {.fg = 12, .bg = 0, .row = 12, .newlineAfter = 1, .centre = 1});
  }
  hw::PressEnter(game.door);
  hw::ClearScreen(game.door, 0);
}

// Prompts until 1, E or H (or L in a league); the menu is not redrawn between tries.
std::string ReadMenuChoice(Game& game) {
  for (;;) {
    // Kept in a variable because EraseRefusedInput needs the same position and options that the
    // input was read with.
    const hw::InputOptions prompt{.maxLength = 0,
                                  .timeoutSeconds = kPromptTimeoutSeconds,
                                  .echoFg = 11,
                                  .echoBg = 0,
                                  .returnAtMax = 1,
                                  .prompt = "",
                                  .promptFg = 13,
                                  .promptBg = 0,
                                  .promptRow = 22,
                                  .promptCol = 43,
                                  .echo = 1};
    hw::GetInput(game.door, prompt);
    // Looked at before the typed text, so a waiting challenge wins over whatever was entered.
    // MainMenu has no branch of its own for this value: IsLiveMenuKey has to accept it, or the
    // last else there would end the session.
    if (ChallengeWaiting(game)) return kChallengedChoice;
    std::string choice = hw::Upper(game.door.session.inputText);
    if (choice == "1" || choice == "E" || choice == "H" || IsLiveMenuKey(game, choice)) {
      return choice;
    }
    if (choice == "L" && !JoinedLeagueFolder().empty()) return choice;
    EraseRefusedInput(game.door, prompt);
  }
}

// Runs the start-up steps in order and hands over to the menu, which does not return.
[[noreturn]] void RunGame(Game& game) {
  hw::Door& door = game.door;
  StartLiveNodes(game);
  hw::DetectAnsi(door);
  // Set after DetectAnsi, so it holds whatever the detection left in the flag; a caller without
  // ANSI leaves through AskAnsi instead.
  door.session.ansiEnabled = true;
  door.configLines.clear();
  MonthlyReset(game);
  ReadStartupConfig(game);
  // A bad line in the options file throws from here into GameMain's error trap, before the session
  // is logged or the caller is asked anything.
  game.options = ReadGameOptions();
  // A local start is neither logged nor asked about ANSI.
  if (!StartedLocal(game.commandTail)) {
    AppendSessionLog(door.session.userName, door.clock.Now());
    AskAnsi(game);
  }
  OpeningScreens(game);
  MainMenu(game);
}

}  // namespace

void MainMenu(Game& game) {
  for (;;) {
    // Noted on each pass, so that the node shows as being at the menu again after a round or
    // another screen.
    NotePresence(game, hw::NodeActivity::kMenu);
    DrawMenu(game);
    const std::string choice = ReadMenuChoice(game);
    // Live keys are tested first and so win over a fixed key of the same letter.
    if (IsLiveMenuKey(game, choice)) {
      RunLiveMenuKey(game, choice);
    } else if (choice == "1") {
      // When ChoosePack returns false no round is played and the menu is drawn again.
      if (ChoosePack(game)) PlayRound(game);
    } else if (choice == "L") {
      ShowLeagueStandings(game);
    } else if (choice == "H") {
      hw::ClearScreen(game.door, 0);
      hw::ShowFile(game.door, "HELP.DAT", 0, 0);
      hw::PressEnter(game.door);
      hw::ClearScreen(game.door, 0);
    } else {
      // Of the choices ReadMenuChoice returns, only E should get this far. A new key without a
      // branch above would end the session too.
      ExitSequence(game);
    }
  }
}

void GameMain(hw::Door& door, const std::string& commandTail) {
  // Holds the door by reference, so the door must outlive the game. The live nodes stay unset
  // until RunGame starts them.
  Game game{door, {}, commandTail, {}};
  door.session.programTitle = kProgramTitle;
  door.session.programVersion = std::string("Version ") + kVersionNumber;
  door.session.programName = kProgramName;
  hw::OpenDoor(door, commandTail);
  // The trap covers RunGame only; an error thrown by OpenDoor goes to GameMain's own caller.
  hw::WithErrorTrap(door, [&] { RunGame(game); });
}

}  // namespace zq
