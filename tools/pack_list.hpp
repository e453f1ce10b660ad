#pragma once
// zqtool packs: the question packs of ZQOPTS.CFG (ZQ.DAT alone without it),
// their sizes and titles, and each player's place in each.
#include <ostream>

#include "game/game_options.hpp"

namespace zqtool {

// Lists every pack of the options as the game's folder holds it; players'
// places from PLAYERS.DAT (ZQ.DAT) and ZQPLACES.DAT (the others).
void ListPacks(const zq::GameOptions& options, std::ostream& out);

}  // namespace zqtool
