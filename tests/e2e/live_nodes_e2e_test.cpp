// The live nodes with the real program: three doors of one installation, each
// on its own node and its own pty caller, see each other at "Who's playing",
// lose a killed one at the next look, and pass a line from one caller to
// another while the other is typing an answer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/question_record.hpp"
#include "support/caller_terminal.hpp"
#include "support/door_harness.hpp"
#include "support/door_process.hpp"
#include "support/temp_dir.hpp"
#include "support/text_lines.hpp"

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

}  // namespace
}  // namespace hwtest
