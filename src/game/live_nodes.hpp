#pragma once
// The game's side of the live nodes, when the sysop turns them on
// (HATCHWORK_LIVE_NODES=1): the menu's extra choices (who's playing, a line to
// a node, lines from others off), what this node tells the others, and the
// lines of others shown on the row the game's screens leave free.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "monitor/live_node.hpp"
#include "screen/door.hpp"

namespace zq {

struct Game;

// The setting that turns the live nodes on.
inline constexpr const char* kLiveNodesSetting = "HATCHWORK_LIVE_NODES";
bool LiveNodesOn();

// The node's live side for the call: in the door's wait while it lives.
class LiveNodes {
 public:
  LiveNodes(hw::Door& door, std::unique_ptr<hw::LiveNode> node, std::string folder);
  ~LiveNodes();
  LiveNodes(const LiveNodes&) = delete;
  LiveNodes& operator=(const LiveNodes&) = delete;

  hw::LiveNode& Node() { return *node_; }
  const std::string& Folder() const { return folder_; }
  // Shows the next row of the lines from others, when it is due; the ms until
  // the next row is due, -1 for none.
  int ShowNotes();
  int AtInputWait();
  // The duel's turn at each input wait while one runs: the ms until it wants
  // another, -1 for none, or kEndInputNow.
  std::function<int()> duelTurn;

 private:
  hw::Door& door_;
  std::unique_ptr<hw::LiveNode> node_;
  std::string folder_;
  std::deque<std::string> rows_;  // lines from others, cut to the row's width
  int64_t shownAtMs_ = -1;        // steady ms when the last row was shown
};

// Opens the node's peer socket when the setting is on; a node that cannot
// serve one (another door on it, a folder not ours) plays on alone.
void StartLiveNodes(Game& game);
// What the others are told this node does now.
void NotePresence(Game& game, hw::NodeActivity activity);

// The main menu's extra lines and keys; nothing when the live nodes are off.
void DrawLiveMenu(Game& game);
bool IsLiveMenuKey(const Game& game, const std::string& choice);
void RunLiveMenuKey(Game& game, const std::string& choice);
// Another node challenged this caller to a duel (the menu's prompt ended).
bool ChallengeWaiting(const Game& game);

}  // namespace zq
