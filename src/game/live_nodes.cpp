/*
 * Gives a caller a view of the other nodes and a way to send them lines, and shows their lines
 * while a prompt waits. StartLiveNodes creates game.live; while it is null, the menu functions,
 * NotePresence and ChallengeWaiting do nothing or answer false. Questions to other nodes go out as
 * a PeerQuery that AwaitAnswers runs inside the door's own wait. Lines coming in pass from the
 * node's inbox to rows_ and from there to the screen, one row per turn of the hook that LiveNodes
 * sets on the door.
 */
#include "game/live_nodes.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "door/input.hpp"
#include "door/pause_prompts.hpp"
#include "game/duel.hpp"
#include "game/game_main.hpp"
#include "game/player_file.hpp"
#include "monitor/monitor_socket.hpp"
#include "platform/env_settings.hpp"
#include "platform/name_for_others.hpp"
#include "platform/numbers.hpp"
#include "screen/clearing.hpp"
#include "screen/door_wait.hpp"
#include "screen/text_output.hpp"

namespace zq {
namespace {

// The menu and the round leave row 23 free (their prompts are on 22 and 21).
constexpr int16_t kNoteRow = 23;
constexpr size_t kNoteColumns = 79;
// A line longer than the row shows a row at a time, this long each.
constexpr int kNoteRowMs = 4000;
// How long the door waits for the other nodes to answer.
constexpr int kAnswerPatienceMs = 500;
constexpr int32_t kPromptTimeoutSeconds = 120;
// The list starts on row 6, so fifteen nodes fill rows 6 to 20.
constexpr size_t kMaxListedNodes = 15;

void Text(hw::Door& door, const std::string& text, int16_t fg, int16_t row, int16_t col) {
  // Names and lines typed by others pass through here, so colour codes in them must not act. The
  // flag is cleared afterwards, not restored: code that set it before calling Text finds it off.
  door.session.suppressColourCodes = true;
  hw::DisplayText(door, text, {.fg = fg, .bg = 0, .row = row, .col = col, .newlineAfter = 1});
  door.session.suppressColourCodes = false;
}

// Sends the query's packet and waits in the door's one wait (the line, the
// sysop, this node's own askers served meanwhile) until all have answered.
void AwaitAnswers(hw::Door& door, hw::PeerQuery& query) {
  // The door holds a bare pointer to a query on the caller's stack, so each way out of the loop
  // must reach the erase below.
  door.waits.sources.push_back(&query);
  const int64_t start = door.clock.SteadyMs();
  while (!query.Done()) {
    // Each wait gets just the time that is left, so waking early does not extend the total: after
    // 180 ms the next wait may last 320 ms.
    const int64_t waited = door.clock.SteadyMs() - start;
    if (waited >= kAnswerPatienceMs) break;
    const hw::WaitSeen seen = hw::DoorWait(
        door, {.lineHangUp = true, .timeoutMs = static_cast<int>(kAnswerPatienceMs - waited)});
    if (seen.lineHungUp) break;
  }
  std::erase(door.waits.sources, &query);
}

// Gives exactly width characters: "Node" at 6 gains two blanks, and a caller's text of 40 at 32
// loses its last eight.
std::string Padded(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text.substr(0, width);
}

std::string PresenceRow(const hw::NodePresence& p, bool self) {
  const std::string question =
      p.activity == hw::NodeActivity::kRound ? hw::PlainNumber(p.question) : "";
  return Padded(hw::PlainNumber(p.node), 6) + Padded(p.caller + (self ? " (you)" : ""), 32) +
         Padded(std::string(hw::ActivityName(p.activity)), 9) + Padded(question, 11) +
         hw::PlainNumber(p.score);
}

void ShowWhosPlaying(Game& game, LiveNodes& live) {
  hw::Door& door = game.door;
  hw::PeerQuery query(live.Folder(), live.Node().Node(), hw::EncodeWho());
  AwaitAnswers(door, query);
  // This node's own entry comes from memory; the replies add the others.
  std::vector<hw::NodePresence> nodes = {live.Node().Presence()};
  for (const hw::PeerQuery::Reply& reply : query.Replies()) {
    // A reply counts when its packet decodes and the node number inside agrees with the node it
    // came from.
    if (auto p = hw::DecodePresence(reply.packet); p && p->node == reply.node) nodes.push_back(*p);
  }
  // Own entry first, then replies in the order held, is not node order yet; the cut at
  // kMaxListedNodes then drops the highest numbers.
  std::sort(nodes.begin(), nodes.end(),
            [](const auto& a, const auto& b) { return a.node < b.node; });
  hw::ClearScreen(door, 0);
  Text(door, "Who's playing", 14, 2, 3);
  Text(door,
       Padded("Node", 6) + Padded("Caller", 32) + Padded("Doing", 9) + Padded("Question", 11) +
           "Score",
       11, 4, 3);
  int16_t row = 6;
  for (size_t i = 0; i < nodes.size() && i < kMaxListedNodes; ++i, ++row) {
    Text(door, PresenceRow(nodes[i], nodes[i].node == live.Node().Node()), 15, row, 3);
  }
  hw::PressEnter(door);
}

hw::InputOptions LinePrompt(std::string prompt, int16_t row, int16_t maxLength) {
  return {.maxLength = maxLength,
          .timeoutSeconds = kPromptTimeoutSeconds,
          .echoFg = 15,
          .echoBg = 0,
          .returnAtMax = 0,
          .prompt = std::move(prompt),
          .promptFg = 11,
          .promptBg = 0,
          .promptRow = row,
          .promptCol = 3,
          .echo = 1};
}

// A reply that is no receipt counts as neither shown nor refused, so for a single node it reads
// like no answer at all. For every node just the shown ones are told: two shown and one refused
// give "Sent to 2 nodes."
std::string ReceiptsText(const hw::PeerQuery& query, int toNode) {
  int shown = 0, refused = 0;
  for (const hw::PeerQuery::Reply& reply : query.Replies()) {
    const std::optional<hw::NoteReceipt> r = hw::DecodeReceipt(reply.packet);
    if (r == hw::NoteReceipt::kShown) ++shown;
    if (r && r != hw::NoteReceipt::kShown) ++refused;
  }
  if (toNode != 0) {
    if (shown == 1) return "Sent to node " + hw::PlainNumber(toNode) + ".";
    if (refused == 1) return "Node " + hw::PlainNumber(toNode) + " takes no lines now.";
    return "Nobody plays on node " + hw::PlainNumber(toNode) + ".";
  }
  return "Sent to " + hw::PlainNumber(shown) + (shown == 1 ? " node." : " nodes.");
}

void SendLine(Game& game, LiveNodes& live) {
  hw::Door& door = game.door;
  hw::ClearScreen(door, 0);
  Text(door, "A line to another node", 14, 2, 3);
  hw::GetInput(door, LinePrompt("Node (0 = every node): ", 4, 5));
  const std::string nodeText = hw::Trim(door.session.inputText);
  // An empty answer or anything but digits, a minus sign included, goes back to the menu. With
  // five characters at most, the largest number is 99999, which fits an int32_t.
  if (nodeText.empty() ||
      !std::all_of(nodeText.begin(), nodeText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return;
  }
  const int toNode = hw::TextToInt32(nodeText);
  hw::GetInput(door, LinePrompt("Your line: ", 6, static_cast<int16_t>(hw::kMaxNoteBytes)));
  const std::string text = door.session.inputText;
  // The trimmed copy serves the test alone; the note carries the text as typed.
  if (hw::Trim(text).empty() || text == "-1") return;
  const hw::NodeNote note{.fromNode = live.Node().Node(),
                          .fromCaller = hw::NameForOthers(door.session.userName),
                          .toAll = toNode == 0,
                          .text = text};
  // Node 0 becomes an empty list of targets, which stands for every node here.
  hw::PeerQuery query(live.Folder(), live.Node().Node(), hw::EncodeNote(note),
                      toNode == 0 ? std::vector<int>{} : std::vector<int>{toNode});
  AwaitAnswers(door, query);
  Text(door, ReceiptsText(query, toNode), 10, 10, 3);
  hw::PressEnter(door);
}

// "Node 2 JOHN DOE: the line", cut into rows; the rows after the first are
// indented so the reader sees they go on.
void AddNoteRows(std::deque<std::string>& rows, const hw::NodeNote& note) {
  std::string all = "Node " + hw::PlainNumber(note.fromNode) + " " + hw::Trim(note.fromCaller) +
                    (note.toAll ? " (to all): " : ": ") +
                    hw::TextForOthers(note.text, hw::kMaxNoteBytes);
  rows.push_back(all.substr(0, kNoteColumns));
  // Later rows lose two columns to the indent. A text of 200 characters gives rows of 79, 77 and
  // 44 characters; one of exactly 79 stays a single row.
  for (size_t at = kNoteColumns; at < all.size(); at += kNoteColumns - 2) {
    rows.push_back("  " + all.substr(at, kNoteColumns - 2));
  }
}

}  // namespace

bool ChallengeWaiting(const Game& game) {
  return game.live && game.live->Node().Challenge().has_value();
}

bool LiveNodesOn() { return hw::SettingIs(kLiveNodesSetting, "1"); }

// The door keeps a pointer to the node and a hook that captures this, so the object must stay at
// its address; copying is deleted for that reason.
LiveNodes::LiveNodes(hw::Door& door, std::unique_ptr<hw::LiveNode> node, std::string folder)
    : door_(door), node_(std::move(node)), folder_(std::move(folder)) {
  door_.waits.sources.push_back(node_.get());
  door_.atInputWait = [this](hw::Door&) { return AtInputWait(); };
}

// The body runs before the members are destroyed, so the door lets go of the node while it still
// exists. The door must therefore outlive this object.
LiveNodes::~LiveNodes() {
  std::erase(door_.waits.sources, node_.get());
  door_.atInputWait = nullptr;
}

// A challenge ends the menu's prompt (the menu asks the caller then); a duel
// takes its turn; the lines from others show between.
int LiveNodes::AtInputWait() {
  // Outside the menu a challenge does not end the prompt, so a round's question is not cut short.
  if (node_->Challenge() && node_->Presence().activity == hw::NodeActivity::kMenu) {
    return hw::Door::kEndInputNow;
  }
  int ms = ShowNotes();
  if (duelTurn) {
    const int turn = duelTurn();
    if (turn == hw::Door::kEndInputNow) return turn;
    // The sooner of the two times wins, with -1 meaning none: notes at -1 and a turn of 200 give
    // 200, as do 4000 and 200. A turn of -1 leaves ms alone.
    if (turn >= 0) ms = ms < 0 ? turn : std::min(ms, turn);
  }
  return ms;
}

int LiveNodes::ShowNotes() {
  // One line at a time leaves the inbox: the rest wait there, where its bound
  // holds and a sender hears that this caller has enough to read.
  std::deque<hw::NodeNote>& inbox = node_->Inbox();
  // The next note is cut up once all rows of the one before are shown, so rows of two notes do not
  // mix.
  if (rows_.empty() && !inbox.empty()) {
    AddNoteRows(rows_, inbox.front());
    inbox.pop_front();
  }
  if (rows_.empty()) return -1;
  hw::DoorSession& s = door_.session;
  if (s.cursorRow == kNoteRow) return -1;  // a prompt on the row itself: after it
  const int64_t now = door_.clock.SteadyMs();
  // -1 means no row was shown yet, so the first appears at once. Later a row shown 1500 ms ago
  // gives 2500 ms more to wait, also when the next row belongs to another note.
  if (shownAtMs_ >= 0) {
    const int64_t shownFor = now - shownAtMs_;
    if (shownFor < kNoteRowMs) return static_cast<int>(kNoteRowMs - shownFor);
  }
  // The prompt's typing stays as it is: the cursor goes back where it was.
  const int16_t row = s.cursorRow, col = s.cursorColumn;
  hw::ClearToEol(door_, kNoteRow, 1, 0);
  s.suppressColourCodes = true;
  hw::DisplayText(door_, rows_.front(), {.fg = 14, .bg = 0, .row = kNoteRow, .col = 1});
  s.suppressColourCodes = false;
  // The empty text prints nothing; it is there to move the cursor back.
  hw::DisplayText(door_, "", {.row = row, .col = col});
  rows_.pop_front();
  shownAtMs_ = now;
  // After the last row there is nothing left to time, and that row stays on the screen.
  return rows_.empty() && inbox.empty() ? -1 : kNoteRowMs;
}

void StartLiveNodes(Game& game) {
  if (!LiveNodesOn()) return;
  hw::Door& door = game.door;
  // A door without a node number counts as node 1.
  const int node = door.session.nodeNumber > 0 ? door.session.nodeNumber : 1;
  const std::string folder = hw::MonitorFolder();
  std::string why;
  const int fd = hw::ListenForPeers(folder, node, &why);
  // game.live stays null, and the game goes on as with the setting off.
  if (fd < 0) return;
  game.live = std::make_unique<LiveNodes>(
      door, std::make_unique<hw::LiveNode>(node, fd, hw::PeerSocketPath(folder, node)), folder);
  // Must follow the creation of game.live, since NotePresence returns at once without it.
  NotePresence(game, hw::NodeActivity::kMenu);
}

void NotePresence(Game& game, hw::NodeActivity activity) {
  if (!game.live) return;
  // The presence is changed in place and notesOff is left alone, so the caller's choice outlasts
  // each change of activity.
  hw::NodePresence& p = game.live->Node().Presence();
  p.caller = hw::NameForOthers(game.door.session.userName);
  p.activity = activity;
  // ScoreValue serves as a number reader that clamps where a plain conversion would throw.
  p.question =
      activity == hw::NodeActivity::kRound ? ScoreValue(game.trivia.questionNumberText) : 0;
  p.score = ScoreValue(game.trivia.scoreText);
}

void DrawLiveMenu(Game& game) {
  if (!game.live) return;
  hw::Door& door = game.door;
  Text(door, "W = Who's playing", 15, 9, 13);
  Text(door, "M = A line to a node", 15, 13, 13);
  Text(door, "D = Duel another node", 15, 15, 13);
  Text(door,
       game.live->Node().Presence().notesOff ? "O = Lines from others: off"
                                             : "O = Lines from others: on",
       15, 17, 13);
}

bool IsLiveMenuKey(const Game& game, const std::string& choice) {
  return game.live && (choice == "W" || choice == "M" || choice == "O" || choice == kDuelKey ||
                       choice == kChallengedChoice);
}

// Call it after IsLiveMenuKey has said yes: game.live is used here without a test.
void RunLiveMenuKey(Game& game, const std::string& choice) {
  LiveNodes& live = *game.live;
  if (choice == "W") ShowWhosPlaying(game, live);
  if (choice == "M") SendLine(game, live);
  if (choice == kDuelKey) ChallengeNode(game, live);
  // Looks again whether a challenge is held, since the choice alone does not prove it.
  if (choice == kChallengedChoice && live.Node().Challenge()) AnswerChallenge(game, live);
  if (choice == "O") {
    // A reference, so the flip reaches the presence itself, which DrawLiveMenu reads for its on or
    // off text.
    bool& off = live.Node().Presence().notesOff;
    off = !off;
  }
}

}  // namespace zq
