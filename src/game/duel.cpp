/*
 * Plays a ten-question duel between callers on two nodes, joined by a DuelLink. ChallengeNode
 * picks the questions, sends them with the challenge and waits for the reply; AnswerChallenge asks
 * the challenged caller and sends that reply. Once accepted, both sides enter RunDuel with the
 * same question list: each asks its own caller, sends the progress after each question, then waits
 * for the rest of the other's answers and works out both scores itself. The link has to be among
 * the door's wait sources while a side waits on it, and out of them before it is destroyed.
 */
#include "game/duel.hpp"

#include <algorithm>
#include <optional>
#include <random>

#include "console/keys.hpp"
#include "door/door_exit.hpp"
#include "door/input.hpp"
#include "door/pause_prompts.hpp"
#include "door/sysop_keys.hpp"
#include "game/duel_results.hpp"
#include "game/game_main.hpp"
#include "game/game_options.hpp"
#include "game/live_nodes.hpp"
#include "game/question_record.hpp"
#include "game/round.hpp"
#include "monitor/duel_link.hpp"
#include "platform/files.hpp"
#include "platform/name_for_others.hpp"
#include "platform/numbers.hpp"
#include "platform/scope_guard.hpp"
#include "screen/clearing.hpp"
#include "screen/door_wait.hpp"
#include "screen/text_output.hpp"

namespace zq {
namespace {

// The challenged caller has this long to answer; the challenger waits a
// little longer, for the answer to travel.
constexpr int32_t kAnswerChallengeSeconds = 30;
// Comes to 30 * 1000 + 5000 = 35000 ms. With no margin, a yes given in the last second could
// arrive after the challenger had stopped waiting.
constexpr int kChallengeWaitMs = kAnswerChallengeSeconds * 1000 + 5000;
// A question not answered in this time counts as wrong, timed at the limit.
constexpr int32_t kDuelAnswerSeconds = 20;
// Just below the answers, which AskQuestion puts on rows 8 + 2 * i: 8, 10, 12 and 14 for A to D.
constexpr int16_t kOpponentRow = 15;
constexpr int32_t kPromptTimeoutSeconds = 120;

struct Opponent {
  int node = 0;
  std::string caller;
};

// Names and question texts come from outside this screen's code, so colour codes in them are
// suppressed while they are shown. The flag is false afterwards, whatever it was before.
void Text(hw::Door& door, const std::string& text, int16_t fg, int16_t row, int16_t col) {
  door.session.suppressColourCodes = true;
  hw::DisplayText(door, text, {.fg = fg, .bg = 0, .row = row, .col = col, .newlineAfter = 1});
  door.session.suppressColourCodes = false;
}

// A prompt for one character sets returnAtMax, so the key alone completes it; the five-character
// node prompt leaves it 0.
hw::InputOptions Prompt(std::string prompt, int16_t row, int16_t maxLength, int32_t seconds) {
  return {.maxLength = maxLength,
          .timeoutSeconds = seconds,
          .echoFg = 15,
          .echoBg = 0,
          .returnAtMax = maxLength == 1 ? int16_t{1} : int16_t{0},
          .prompt = std::move(prompt),
          .promptFg = 11,
          .promptBg = 0,
          .promptRow = row,
          .promptCol = 3,
          .echo = 1};
}

// Ten records of the question file, distinct while it holds ten or more.
std::vector<int> ChooseQuestions(uint32_t count, uint64_t seed) {
  // Shuffles the record numbers 1 to count and takes the first ten, starting over when they run
  // out: 4 records shuffled to 3 1 4 2 give 3 1 4 2 3 1 4 2 3 1. The count must not be 0, or the
  // modulo below divides by zero; ChallengeNode returns before that.
  std::vector<int> all(count);
  for (uint32_t i = 0; i < count; ++i) all[i] = static_cast<int>(i + 1);
  std::mt19937_64 random(seed);
  std::shuffle(all.begin(), all.end(), random);
  std::vector<int> chosen;
  for (size_t i = 0; i < hw::kDuelQuestions; ++i) chosen.push_back(all[i % all.size()]);
  return chosen;
}

// The question at record n; a record past the end (the file cut since) blank.
QuestionRecord DuelQuestion(int record) {
  // Record numbers count from 1. On the challenged side they arrive with the challenge, so they
  // are checked against the file as it is now.
  hw::RecordFile file(kDefaultPackFile, question_layout::kRecordSize, hw::RecordFile::Mode::kRead);
  if (record < 1 || static_cast<uint32_t>(record) > file.Count()) return DecodeQuestion("");
  return DecodeQuestion(file.Read(static_cast<uint32_t>(record)));
}

std::string OpponentRow(const Opponent& o, const hw::DuelLink& link) {
  const auto& answers = link.Answers();
  const auto right = std::count_if(answers.begin(), answers.end(), [](auto& a) { return a.right; });
  // The fixed width lets a redrawn row cover the one before it.
  return hw::PadField("Node " + hw::PlainNumber(o.node) + " " + hw::Trim(o.caller) + ": " +
                          hw::PlainNumber(static_cast<int64_t>(answers.size())) +
                          " of 10 answered, " + hw::PlainNumber(right) + " right",
                      76);
}

// One question on the duel screen; whether it was answered right and how long
// it took. The opponent's row is kept current while the caller thinks.
hw::DuelProgress AskQuestion(hw::Door& door, LiveNodes& live, hw::DuelLink& link, const Opponent& o,
                             int index, int record, int rightSoFar) {
  const QuestionRecord q = DuelQuestion(record);
  hw::ClearScreen(door, 0);
  Text(door, "Duel with " + hw::Trim(o.caller), 14, 2, 3);
  Text(door, "Question " + hw::PlainNumber(index + 1) + " of 10", 11, 4, 3);
  Text(door, hw::TextForOthers(hw::Trim(q.text), 76), 15, 6, 3);
  for (size_t i = 0; i < q.answers.size(); ++i) {
    Text(door, std::string(1, static_cast<char>('A' + i)) + ") " + hw::Trim(q.answers[i]), 15,
         static_cast<int16_t>(8 + 2 * i), 5);
  }
  Text(door, OpponentRow(o, link), 13, kOpponentRow, 3);
  Text(door, "You: " + hw::PlainNumber(rightSoFar) + " right", 10, 17, 3);
  size_t shownAnswers = link.Answers().size();
  // Run while the caller is at the prompt: it services the link, redraws the opponent's row when
  // an answer has come in, and returns how long the wait may last, or kEndInputNow once the link
  // is gone.
  live.duelTurn = [&] {
    const int ms = link.Tick();
    if (link.Gone()) return hw::Door::kEndInputNow;
    if (link.Answers().size() != shownAnswers) {
      shownAnswers = link.Answers().size();
      // The cursor is put back after the redraw, so the caller's typing goes on at the prompt and
      // not on the opponent's row.
      const int16_t row = door.session.cursorRow, col = door.session.cursorColumn;
      Text(door, OpponentRow(o, link), 13, kOpponentRow, 3);
      hw::DisplayText(door, "", {.row = row, .col = col});
    }
    return ms;
  };
  // The hook holds references to locals of this function, so it must be cleared on every way out,
  // an exception included.
  hw::ScopeExit noTurn([&] { live.duelTurn = nullptr; });
  const hw::InputOptions prompt = Prompt("YOUR ANSWER =====> ", 21, 1, kDuelAnswerSeconds);
  // Taken once, before the loop, so time spent on refused keys counts too.
  const int64_t shownAt = door.clock.SteadyMs();
  std::string key;
  for (;;) {
    hw::GetInput(door, prompt);
    key = hw::Upper(door.session.inputText);
    // Anything but A to D is erased and asked again, except "-1" and a lost link, which end the
    // question without an answer.
    if (link.Gone() || key == "-1" || (key.size() == 1 && key[0] >= 'A' && key[0] <= 'D')) break;
    EraseRefusedInput(door, prompt);
  }
  // Input may return a little after the limit; 20030 ms is recorded as 20000.
  const int64_t took =
      std::min<int64_t>(door.clock.SteadyMs() - shownAt, kDuelAnswerSeconds * 1000);
  // The answered number counts from 1. The size test keeps "-1" from scoring, and keeps an empty
  // key from matching the empty right answer of a blank question.
  return {.answered = index + 1,
          .right = key.size() == 1 && key == hw::Upper(hw::Trim(q.rightAnswer)),
          .ms = static_cast<int32_t>(took)};
}

// Waits in the door's one wait (the link's keep-alive and silence deadlines
// included) until done() or the link is gone.
template <typename Done>
void AwaitLink(hw::Door& door, hw::DuelLink& link, int64_t deadlineMs, Done done) {
  // The return does not say why the wait ended; callers look at the link for that.
  while (!done() && !link.Gone()) {
    const int64_t left = deadlineMs - door.clock.SteadyMs();
    if (left <= 0) return;
    const int tick = link.Tick();
    // The nearer of the link's tick and the deadline: a tick of 5000 with 1200 left waits 1200. A
    // negative tick sets no limit of its own.
    const int ms = static_cast<int>(tick >= 0 ? std::min<int64_t>(tick, left) : left);
    const hw::WaitSeen seen =
        hw::DoorWait(door, {.lineHangUp = true, .sysopKeys = true, .timeoutMs = ms});
    if (seen.signalled) {
      // The step boundary ends the call on the signal; nothing else may follow.
      hw::RunStepBoundary(door);
      hw::CarrierLost(door);
    }
    if (seen.lineHungUp) hw::CarrierLost(door);
    // The sysop's keys act here too (F8 ends the call: a forfeit for this side).
    if (seen.sysopKey) {
      if (const std::optional<std::string> key = hw::NextSysopKey(door)) {
        hw::DispatchSysopKey(door, hw::KeyCode(*key));
      }
    }
  }
}

void ShowOutcome(Game& game, const Opponent& o, const DuelScore& mine, const DuelScore& theirs,
                 bool forfeit) {
  hw::Door& door = game.door;
  hw::ClearScreen(door, 0);
  Text(door, "Duel with " + hw::Trim(o.caller) + ": the result", 14, 2, 3);
  // Tenths are cut, not rounded: 12370 ms gives 12 and 370 / 100 = 3, shown as "12.3 s".
  const auto seconds = [](const DuelScore& s) {
    return hw::PlainNumber(s.ms / 1000) + "." + hw::PlainNumber(s.ms % 1000 / 100) + " s";
  };
  Text(door, "You: " + hw::PlainNumber(mine.points) + " points in " + seconds(mine), 15, 5, 3);
  Text(door,
       hw::Trim(o.caller) + ": " + hw::PlainNumber(theirs.points) + " points in " + seconds(theirs),
       15, 6, 3);
  const int cmp = CompareDuel(mine, theirs);
  // A forfeit comes before the comparison, so the side that stayed wins even with fewer points.
  const std::string verdict = forfeit   ? hw::Trim(o.caller) + " has gone: you win by forfeit."
                              : cmp > 0 ? "You win the duel!"
                              : cmp < 0 ? hw::Trim(o.caller) + " wins the duel."
                                        : "The duel is a draw.";
  Text(door, verdict, 10, 8, 3);
  hw::PressEnter(door);
}

// The ten questions and the outcome. The challenger logs a duel both sides
// finished; a forfeit is logged by the side that stayed.
void RunDuel(Game& game, LiveNodes& live, hw::DuelLink& link, const Opponent& o,
             const std::vector<int>& questions, bool challenger) {
  hw::Door& door = game.door;
  door.duelNode = o.node;
  NotePresence(game, hw::NodeActivity::kDuel);
  door.waits.sources.push_back(&link);
  // The link belongs to the calling function; its address left in the sources would dangle once
  // that function returns.
  hw::ScopeExit done([&] {
    std::erase(door.waits.sources, &link);
    door.duelNode = 0;
  });
  link.StartDuel();
  std::vector<hw::DuelProgress> mine;
  int right = 0;
  for (size_t i = 0; i < questions.size() && !link.Gone(); ++i) {
    const hw::DuelProgress p =
        AskQuestion(door, live, link, o, static_cast<int>(i), questions[i], right);
    // The link may have gone while the question was up. That answer is then dropped, which leaves
    // this side's list short and makes the duel a forfeit.
    if (link.Gone()) break;
    mine.push_back(p);
    right += p.right ? 1 : 0;
    link.SendProgress(p);
  }
  if (!link.Gone()) {
    hw::ClearScreen(door, 0);
    Text(door, "Waiting for " + hw::Trim(o.caller) + " to finish ...", 14, 12, 3);
    // No deadline of its own: the wait lasts until the other side has answered all its questions
    // or the link is gone.
    AwaitLink(door, link, INT64_MAX, [&] { return link.Answers().size() >= hw::kDuelQuestions; });
  }
  // A side that goes before both have answered everything forfeits, even when
  // it had answered all its own.
  const bool forfeit =
      mine.size() < hw::kDuelQuestions || link.Answers().size() < hw::kDuelQuestions;
  DuelScore myScore, theirScore;
  ScoreDuel(mine, link.Answers(), &myScore, &theirScore);
  const DuelSide me{live.Node().Node(), hw::NameForOthers(door.session.userName), myScore};
  const DuelSide them{o.node, o.caller, theirScore};
  if (forfeit || challenger) {
    // A forfeit counts as 1, which puts this side first in the record as the winner. In a draw
    // this side, the challenger, also comes first.
    const int cmp = forfeit ? 1 : CompareDuel(myScore, theirScore);
    // Time is named only when the points are equal and the comparison still finds a winner, as
    // with 7 points each in different times.
    const char* how = forfeit                               ? "forfeit"
                      : cmp == 0                            ? "draw"
                      : myScore.points != theirScore.points ? "points"
                                                            : "time";
    RecordDuel(door.clock.Now(), cmp >= 0 ? me : them, cmp >= 0 ? them : me, how);
  }
  ShowOutcome(game, o, myScore, theirScore, forfeit);
}

}  // namespace

void ChallengeNode(Game& game, LiveNodes& live) {
  hw::Door& door = game.door;
  hw::ClearScreen(door, 0);
  Text(door, "A duel of 10 questions with another node", 14, 2, 3);
  hw::GetInput(door, Prompt("Node to challenge: ", 4, 5, kPromptTimeoutSeconds));
  const std::string nodeText = hw::Trim(door.session.inputText);
  // At most five digits, so the number is no more than 99999 and fits an int. Empty input or "-1"
  // goes back without a message.
  if (nodeText.empty() || nodeText.size() > 5 ||
      !std::all_of(nodeText.begin(), nodeText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return;
  }
  const int node = hw::TextToInt32(nodeText);
  // A missing file counts as 0 questions without being opened.
  const uint32_t count = hw::FileLength(kDefaultPackFile)
                             ? hw::RecordFile(kDefaultPackFile, question_layout::kRecordSize,
                                              hw::RecordFile::Mode::kRead)
                                   .Count()
                             : 0;
  if (count == 0) return TellCaller(game, kNoQuestionsText);
  // The chosen list travels in the challenge, so the other side needs no seed to ask the same
  // questions in the same order.
  const std::vector<int> questions =
      ChooseQuestions(count, static_cast<uint64_t>(door.clock.SteadyMs()) ^
                                 static_cast<uint64_t>(std::random_device{}()));
  // The caller's own node gets an empty descriptor instead of a connection, leaving the Send below
  // to fail as for a node where nobody plays.
  hw::UniqueFd fd =
      node == live.Node().Node() ? hw::UniqueFd() : hw::ConnectToNode(live.Folder(), node);
  hw::DuelLink link(std::move(fd), door.clock);
  const hw::DuelChallenge challenge{.fromNode = live.Node().Node(),
                                    .fromCaller = hw::NameForOthers(door.session.userName),
                                    .questions = questions};
  if (!link.Send(hw::EncodeChallenge(challenge))) {
    return TellCaller(game, "Nobody plays on node " + hw::PlainNumber(node) + ".");
  }
  Text(door, "Waiting for node " + hw::PlainNumber(node) + " to answer ...", 11, 6, 3);
  // Asked others meanwhile are told this node is busy.
  NotePresence(game, hw::NodeActivity::kDuel);
  door.waits.sources.push_back(&link);
  AwaitLink(door, link, door.clock.SteadyMs() + kChallengeWaitMs,
            [&] { return link.Reply().has_value(); });
  // Taken out before either way on: the early return destroys the link, and RunDuel adds it again
  // itself.
  std::erase(door.waits.sources, &link);
  const std::optional<hw::DuelReply> reply =
      link.Reply() ? std::optional(link.Reply()->reply) : std::nullopt;
  // An empty reply, from a timeout or a lost link, also differs from kAccepted and is reported as
  // declined.
  if (reply != hw::DuelReply::kAccepted) {
    NotePresence(game, hw::NodeActivity::kMenu);
    return TellCaller(game, reply == hw::DuelReply::kBusy
                                ? "Node " + hw::PlainNumber(node) + " cannot duel now."
                                : "Node " + hw::PlainNumber(node) + " declined the duel.");
  }
  RunDuel(game, live, link, {node, link.Reply()->caller}, questions, true);
}

void AnswerChallenge(Game& game, LiveNodes& live) {
  hw::Door& door = game.door;
  // A challenge must be pending when this is called, as the result is dereferenced unchecked. It
  // is copied before the connection is taken over, so later uses do not depend on what the node
  // keeps.
  const hw::DuelChallenge challenge = *live.Node().Challenge();
  hw::DuelLink link(live.Node().TakeChallenger(), door.clock);
  // Other challengers meanwhile are told this node is busy.
  NotePresence(game, hw::NodeActivity::kDuel);
  hw::ClearScreen(door, 0);
  Text(door,
       "Node " + hw::PlainNumber(challenge.fromNode) + " " + hw::Trim(challenge.fromCaller) +
           " challenges you to a duel of 10 questions.",
       14, 4, 3);
  hw::GetInput(door, Prompt("Accept? (Y/N): ", 6, 1, kAnswerChallengeSeconds));
  // Any input other than Y declines, including none at all.
  const bool accepted = hw::Upper(door.session.inputText) == "Y";
  const hw::DuelAnswer answer{
      .reply = accepted ? hw::DuelReply::kAccepted : hw::DuelReply::kDeclined,
      .caller = hw::NameForOthers(door.session.userName)};
  // A refusal that cannot be delivered is dropped silently; only a caller who accepted is told
  // that the challenger has gone.
  if (!link.Send(hw::EncodeDuelAnswer(answer)) && accepted) {
    return TellCaller(game, "The challenger has gone.");
  }
  if (accepted) {
    // Passing false leaves the record of a finished duel to the challenger, so it is not logged
    // twice.
    RunDuel(game, live, link, {challenge.fromNode, challenge.fromCaller}, challenge.questions,
            false);
  }
}

}  // namespace zq
