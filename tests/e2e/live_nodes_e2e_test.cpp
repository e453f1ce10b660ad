// The live nodes with the real program: three doors of one installation, each
// on its own node and its own pty caller, see each other at "Who's playing",
// lose a killed one at the next look, and pass a line from one caller to
// another while the other is typing an answer; two of them duel, and a duel
// one side leaves is the other side's by forfeit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/question_record.hpp"
#include "support/caller_terminal.hpp"
#include "support/door_harness.hpp"
#include "support/door_process.hpp"
#include "support/monitor_sysop.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/text_lines.hpp"
#include "support/tmux_session.hpp"

namespace hwtest {
namespace {

// The other nodes answer at once; a cap, not a timing.
constexpr std::chrono::milliseconds kWithinASecond{1000};

struct Node {
  int number;
  std::string caller;
  std::unique_ptr<CallerTerminal> terminal;
  std::unique_ptr<DoorProcess> door;
};

class LiveNodesE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStandInGameFiles(dir_);
    std::string questions;
    for (const char* number : {"  1", "  2"}) {
      questions += zq::EncodeQuestion({.number = number,
                                       .text = "WHICH LETTER?",
                                       .answers = {"A", "B", "C", "D"},
                                       .rightAnswer = "B"});
    }
    dir_.Write("ZQ.DAT", questions);
  }

  // A door on the node, its caller answering the ANSI question.
  Node& Start(int number, const std::string& caller) {
    const std::string folder = "node" + std::to_string(number);
    std::filesystem::create_directory(dir_.File(folder));
    std::vector<std::string> lines = DoorSysLines(caller, 45, true);
    lines[3] = std::to_string(number);
    dir_.Write(folder + "/DOOR.SYS", JoinLines(lines, "\r\n"));
    dir_.Write(folder + ".CFG", folder + "/DOOR.SYS\r\nTHE TEST BBS\r\nSAM\r\nSYSOP\r\n");
    auto terminal = std::make_unique<CallerTerminal>();
    auto door = std::make_unique<DoorProcess>(DoorProcessOptions{
        .workDir = dir_.Path(),
        .args = {folder + ".CFG"},
        .env = {"HATCHWORK_COM1=" + terminal->SlavePath(), "HATCHWORK_LIVE_NODES=1"},
        .log = dir_.File(folder + ".log")});
    nodes_.push_back({number, caller, std::move(terminal), std::move(door)});
    return nodes_.back();
  }

  // From the ANSI question through the opening screens to the main menu.
  static void ToMenu(Node& node) {
    CallerTerminal& t = *node.terminal;
    ASSERT_TRUE(t.WaitForReceived("Your choice please"));
    t.Type("Y\r");
    ASSERT_TRUE(t.WaitForReceived("[0001.DAT]"));
    t.Type("\r");
    ASSERT_TRUE(t.WaitForText(4, "Welcome To Gloam-Strider Trivia"));
  }

  // From the menu to "Who's playing" and back: its rows by node.
  static std::map<int, std::string> LookAtWhosPlaying(CallerTerminal& t) {
    std::map<int, std::string> rows;
    EXPECT_TRUE(t.WaitForText(4, "Welcome To Gloam-Strider Trivia"));
    t.Type("W\r");
    EXPECT_TRUE(t.WaitForText(2, "Who's playing"));
    // The pause prompt comes after the last row.
    EXPECT_TRUE(t.WaitForText(23, "to Continue"));
    for (int row = 6; row <= 20; ++row) {
      const std::string text = t.Row(row);
      if (text.size() > 3) rows[std::atoi(text.c_str())] = text;
    }
    t.Type("\r");
    return rows;
  }

  // Twelve questions whose text names the right answer, for scripted callers.
  void WriteDuelQuestions() {
    std::string questions;
    for (int n = 1; n <= 12; ++n) {
      const std::string right(1, static_cast<char>('A' + n % 4));
      questions += zq::EncodeQuestion({.number = std::to_string(n),
                                       .text = "PICK " + right,
                                       .answers = {"A", "B", "C", "D"},
                                       .rightAnswer = right});
    }
    dir_.Write("ZQ.DAT", questions);
  }

  // From the menu: challenger challenges the other's node, which accepts.
  static void StartDuel(Node& challenger, Node& other) {
    challenger.terminal->Type("D\r");
    ASSERT_TRUE(challenger.terminal->WaitForReceived("Node to challenge: "));
    challenger.terminal->Type(std::to_string(other.number) + "\r");
    ASSERT_TRUE(other.terminal->WaitForText(4, "Node " + std::to_string(challenger.number) + " " +
                                                   challenger.caller +
                                                   " challenges you to a duel of 10 questions."));
    other.terminal->Type("Y\r");
  }

  // Answers question `index` (from 1) once it is on screen: right, or a
  // wrong letter.
  static void Answer(Node& node, int index, bool right) {
    CallerTerminal& t = *node.terminal;
    ASSERT_TRUE(t.WaitForText(4, "Question " + std::to_string(index) + " of 10"));
    ASSERT_TRUE(t.WaitForCursorRow(21));
    const std::string question = t.Row(6);
    const char letter = question.empty() ? 'A' : question.back();
    // The ENTER behind a hot key belongs to it, as callers type it.
    t.Type(std::string(1, right ? letter : static_cast<char>('A' + (letter - 'A' + 1) % 4)) + "\r");
  }

  std::vector<std::string> DuelLog() {
    std::vector<std::string> lines;
    std::ifstream in(dir_.File("DUELS.LOG"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempDir dir_{false};
  std::vector<Node> nodes_;
};

TEST_F(LiveNodesE2E, WhosPlayingListsTheOtherNodesAndDropsAKilledOne) {
  nodes_.reserve(3);
  Node& one = Start(1, "ANN ONE");
  ToMenu(one);
  // The menu offers the live choices only because the sysop turned them on.
  ASSERT_TRUE(one.terminal->WaitForText(9, "W = Who's playing"));

  // Looked at again until both are listed, which must be within a second of
  // their start (they serve their socket before their first screen).
  const auto started = std::chrono::steady_clock::now();
  Node& two = Start(2, "BOB TWO");
  Node& three = Start(3, "CY THREE");
  std::map<int, std::string> rows;
  while (!(rows.contains(2) && rows.contains(3)) &&
         std::chrono::steady_clock::now() - started < kWithinASecond) {
    rows = LookAtWhosPlaying(*one.terminal);
  }
  ASSERT_TRUE(rows.contains(2) && rows.contains(3)) << one.terminal->Screen();
  EXPECT_NE(rows[1].find("ANN ONE (you)"), std::string::npos);
  EXPECT_NE(rows[2].find("BOB TWO"), std::string::npos);
  EXPECT_NE(rows[2].find("menu"), std::string::npos);
  EXPECT_NE(rows[3].find("CY THREE"), std::string::npos);

  ASSERT_TRUE(two.terminal->WaitForReceived("Your choice please"));
  ASSERT_TRUE(three.terminal->WaitForReceived("Your choice please"));
  ASSERT_EQ(kill(three.door->Pid(), SIGKILL), 0);
  ASSERT_EQ(three.door->WaitForExit(), 128 + SIGKILL);
  rows = LookAtWhosPlaying(*one.terminal);
  EXPECT_NE(rows[2].find("BOB TWO"), std::string::npos);
  EXPECT_FALSE(rows.contains(3)) << one.terminal->Screen();
  // The killed door's socket went with the look that found it dead.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("monitor/peer3.sock")));
}

TEST_F(LiveNodesE2E, ALineReachesACallerTypingAnAnswerAndTheTypingIsKept) {
  nodes_.reserve(2);
  Node& one = Start(1, "ANN ONE");
  Node& two = Start(2, "BOB TWO");
  ToMenu(one);
  ToMenu(two);
  two.terminal->Type("1\r");
  ASSERT_TRUE(two.terminal->WaitForText(21, "YOUR ANSWER =====>"));
  two.terminal->Type("b");
  ASSERT_TRUE(two.terminal->WaitForText(21, "YOUR ANSWER =====> b"));

  one.terminal->Type("M\r");
  ASSERT_TRUE(one.terminal->WaitForReceived("Node (0 = every node): "));
  one.terminal->Type("2\r");
  ASSERT_TRUE(one.terminal->WaitForReceived("Your line: "));
  one.terminal->Type("hello there\r");
  ASSERT_TRUE(one.terminal->WaitForText(10, "Sent to node 2."));

  ASSERT_TRUE(two.terminal->WaitForText(23, "Node 1 ANN ONE: hello there"))
      << two.terminal->Screen();
  EXPECT_EQ(two.terminal->Row(21), "   YOUR ANSWER =====> b");
  // The answer typed before the line came is still the one taken.
  two.terminal->Type("\r");
  EXPECT_TRUE(two.terminal->WaitForText(19, "CORRECT")) << two.terminal->Screen();
}

TEST_F(LiveNodesE2E, ADuelOfTenQuestionsEndsWithTheSamePointsOnBothScreensAndInTheLog) {
  WriteDuelQuestions();
  nodes_.reserve(2);
  Node& one = Start(1, "ANN ONE");
  Node& two = Start(2, "BOB TWO");
  ToMenu(one);
  ToMenu(two);
  ASSERT_TRUE(two.terminal->WaitForText(15, "D = Duel another node"));
  StartDuel(one, two);
  // One answers every question at once; two answers the first three right,
  // well behind, and the rest wrong: 10 a right answer, 5 for the faster.
  // The sysop's list says who duels whom.
  ASSERT_TRUE(two.terminal->WaitForText(4, "Question 1 of 10"));
  {
    const ScopedEnv folder("HATCHWORK_MONITOR_DIR", dir_.File("monitor"));
    int status = -1;
    const std::string listing =
        RunProgram({std::string(ZQ_BINARY_DIR) + "/zqtool", "monitor"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(listing.find("min  duels node 2\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("min  duels node 1\n"), std::string::npos) << listing;
  }
  std::thread second([&two] {
    for (int q = 1; q <= 10; ++q) {
      if (q <= 3) std::this_thread::sleep_for(std::chrono::milliseconds(400));
      Answer(two, q, q <= 3);
    }
  });
  for (int q = 1; q <= 10; ++q) Answer(one, q, true);
  second.join();
  ASSERT_TRUE(one.terminal->WaitForText(8, "You win the duel!")) << one.terminal->Screen();
  EXPECT_EQ(one.terminal->Row(5).substr(0, 18), "  You: 150 points ");
  EXPECT_NE(one.terminal->Row(6).find("BOB TWO: 30 points"), std::string::npos);
  ASSERT_TRUE(two.terminal->WaitForText(8, "ANN ONE wins the duel.")) << two.terminal->Screen();
  EXPECT_EQ(two.terminal->Row(5).substr(0, 17), "  You: 30 points ");
  EXPECT_NE(two.terminal->Row(6).find("ANN ONE: 150 points"), std::string::npos);

  const std::vector<std::string> log = DuelLog();
  ASSERT_EQ(log.size(), 1u);
  std::vector<std::string> f;
  std::stringstream fields(log[0]);
  for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
  ASSERT_EQ(f.size(), 11u) << log[0];
  EXPECT_EQ((std::vector<std::string>{f[2], f[3], f[4], f[6], f[7], f[8], f[10]}),
            (std::vector<std::string>{"1", "ANN ONE", "150", "2", "BOB TWO", "30", "points\r"}));
  // The ladder beside it, and the game's own score untouched.
  EXPECT_NE(dir_.Read("DUELS.BUL").find("ANN ONE"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("PLAYERS.DAT")) &&
               std::filesystem::file_size(dir_.File("PLAYERS.DAT")) > 0);
  for (Node* node : {&one, &two}) {
    node->terminal->Type("\r");
    ASSERT_TRUE(node->terminal->WaitForText(4, "Welcome To Gloam-Strider Trivia")) << node->caller;
  }
}

// How many duels are left: 4 keeps the suite quick; HW_DUEL_LEAVINGS=50 runs
// the long form (the same seed, so a failing round comes back as it was).
int DuelLeavings() {
  const char* text = std::getenv("HW_DUEL_LEAVINGS");
  const int count = text != nullptr ? std::atoi(text) : 0;
  return count > 0 && count <= 1000 ? count : 4;
}

// Either side hangs up, is killed or is ended by the sysop's F8 at a random
// question; the side that stays shows the forfeit and logs it every time, and
// neither door waits on. HW_DUEL_LEAVINGS sets how many times (default 4).
TEST_F(LiveNodesE2E, ADuelOneSideLeavesIsTheOthersByForfeitEveryTime) {
  WriteDuelQuestions();
  const int leavings = DuelLeavings();
  nodes_.reserve(2 + leavings);
  Node* sides[2] = {&Start(1, "ANN ONE"), &Start(2, "BOB TWO")};
  ToMenu(*sides[0]);
  ToMenu(*sides[1]);
  std::mt19937 random(20);
  for (int round = 0; round < leavings; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int leaver = static_cast<int>(random() % 2);
    const int atQuestion = 1 + static_cast<int>(random() % 10);
    // Each way in turn, the side and the moment at random; last, the sysop
    // ends a side that has answered all ten and waits for the other.
    const bool leaverWaits = round == leavings - 1;
    const int how = leaverWaits ? 2 : round % 3;
    Node& goes = *sides[leaver];
    Node& stays = *sides[1 - leaver];
    StartDuel(*sides[0], *sides[1]);
    for (int q = 1; q <= 10; ++q) {
      for (Node* side : sides) {
        const int answers = side == &goes && leaverWaits ? 10 : atQuestion - 1;
        if (q <= answers) Answer(*side, q, side == sides[0] || q % 2 == 0);
      }
    }
    ASSERT_TRUE(
        leaverWaits
            ? goes.terminal->WaitForText(12, "Waiting for " + stays.caller + " to finish")
            : goes.terminal->WaitForText(4, "Question " + std::to_string(atQuestion) + " of 10"));
    SCOPED_TRACE("node " + std::to_string(goes.number) + " leaves at question " +
                 std::to_string(leaverWaits ? 11 : atQuestion) +
                 (how == 0   ? " by kill -9"
                  : how == 1 ? " by hang-up"
                             : " by F8"));
    SysopAtMonitor sysop(dir_.File("monitor"), goes.number);
    if (how == 0) {
      ASSERT_EQ(kill(goes.door->Pid(), SIGKILL), 0);
    } else if (how == 1) {
      goes.terminal->HangUp();
    } else {
      ASSERT_TRUE(sysop.ThrowsOut());
    }
    EXPECT_TRUE(goes.door->WaitForExit().has_value()) << "the leaving door ends";
    ASSERT_TRUE(stays.terminal->WaitForText(8, goes.caller + " has gone: you win by forfeit."))
        << stays.terminal->Screen();
    const std::vector<std::string> log = DuelLog();
    ASSERT_EQ(log.size(), static_cast<size_t>(round + 1));
    EXPECT_NE(log.back().find("\t" + stays.caller + "\t"), std::string::npos);
    EXPECT_TRUE(log.back().ends_with("\tforfeit\r")) << log.back();
    EXPECT_LT(log.back().find(stays.caller), log.back().find(goes.caller)) << "the winner first";
    stays.terminal->Type("\r");
    ASSERT_TRUE(stays.terminal->WaitForText(4, "Welcome To Gloam-Strider Trivia"));
    // The node that left gets a new caller for the next duel.
    sides[leaver] = &Start(goes.number, goes.caller);
    ToMenu(*sides[leaver]);
  }
}

}  // namespace
}  // namespace hwtest
