#pragma once
// The game's entry and its main menu.
#include <memory>
#include <string>

#include "game/game_options.hpp"
#include "game/live_nodes.hpp"
#include "game/trivia_state.hpp"
#include "screen/door.hpp"

namespace zq {

// The program's version: the main menu shows it, --version prints it, and the
// build checks that the package carries the same number.
inline constexpr const char* kVersionNumber = "1.0";
// The title the screens and bulletins print (its blank is part of it) and the
// name the top ten's files are named after (ZQKWZ1.BUL).
inline constexpr const char* kProgramTitle = "ZQ TRIVIA ";
inline constexpr const char* kProgramName = "ZQKWZ1";

// What the game's operations work on: the door and the game's state.
struct Game {
  hw::Door& door;
  TriviaState trivia;
  std::string commandTail;
  GameOptions options;  // ZQOPTS.CFG, read at start-up; all off without it
  // The other nodes, when the sysop turned the live nodes on.
  std::unique_ptr<LiveNodes> live{};
};

// Names the program, starts the door, runs the menu; never returns normally.
void GameMain(hw::Door& door, const std::string& commandTail);
[[noreturn]] void MainMenu(Game& game);

}  // namespace zq
