#pragma once
// Head-to-head duels between two nodes (live nodes on): the challenge from
// the menu, the answer at the other node's menu, ten questions both callers
// get in the same order, the opponent's progress on one row, the outcome
// (or a forfeit when one side goes) in DUELS.LOG and the duel ladder.
#include <string>

namespace zq {

struct Game;
class LiveNodes;

// The menu key that challenges a node.
inline constexpr const char* kDuelKey = "D";
// What the menu's prompt returns when a challenge ended it.
inline constexpr const char* kChallengedChoice = "\x01";

// The menu's D: a node to challenge asked for, then the duel when accepted.
void ChallengeNode(Game& game, LiveNodes& live);
// A challenge that came while the caller was at the menu: accepted or not.
void AnswerChallenge(Game& game, LiveNodes& live);

}  // namespace zq
