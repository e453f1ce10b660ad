#pragma once
// Choosing a question pack before a round. With one pack open to the caller
// (the default installation: ZQ.DAT alone) there is nothing to choose and
// nothing is shown.
#include "game/game_main.hpp"

namespace zq {

inline constexpr const char* kNoPackText =
    "No question pack is open to you. Please tell the sysop.";

// Sets questionFilePath to the pack chosen; false when the caller went back to
// the menu or no pack is open at the caller's level.
bool ChoosePack(Game& game);

}  // namespace zq
