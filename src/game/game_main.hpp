#pragma once
// The game's entry and its main menu.
#include <string>

#include "game/trivia_state.hpp"
#include "screen/door.hpp"

namespace zq {

// What the game's operations work on: the door and the game's state.
struct Game {
  hw::Door& door;
  TriviaState trivia;
  std::string commandTail;
};

// Names the program, starts the door, runs the menu; never returns normally.
void GameMain(hw::Door& door, const std::string& commandTail);
[[noreturn]] void MainMenu(Game& game);

}  // namespace zq
