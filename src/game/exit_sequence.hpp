#pragma once
// Every orderly way out of the game: the top ten brought up to date, the closing
// screens, the bulletin copies for the BBS, the top-ten offer, CloseDoor.
#include <string>

#include "game/game_main.hpp"

namespace zq {

// The bulletins of the current directory that are copied for the BBS.
inline constexpr const char* kAnsiBulletinCopy = "ZQKWZ1G.BLT";
inline constexpr const char* kPlainBulletinCopy = "ZQKWZ1.BLT";

[[noreturn]] void ExitSequence(Game& game);
// The top ten brought up to date with the caller's score as the player file and
// this session have it (the round's V and the exit sequence).
void WriteCallerTopTen(Game& game);
// Copies a bulletin to a destination named in SYSOP.CFG (a DOS-style path). An
// empty destination is skipped and a failing copy is passed over: the BBS keeps
// its older bulletin.
void CopyBulletin(const std::string& from, const std::string& destination);

}  // namespace zq
