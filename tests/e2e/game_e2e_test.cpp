// Whole games played with the real programs: the sample installation with its
// questions compiled by zqtool, the door started as a BBS (or the sysop) starts
// it, the sysop's console in tmux and the caller on a pty into libvterm.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.hpp"
#include "support/caller_terminal.hpp"
#include "support/door_process.hpp"
#include "support/peak_memory.hpp"
#include "support/pty_pair.hpp"
#include "support/temp_dir.hpp"
#include "support/tmux_session.hpp"
#include "support/vterm_screen.hpp"

namespace hwtest {
namespace {

namespace fs = std::filesystem;

const std::string kDoor = std::string(ZQ_BINARY_DIR) + "/zqtrivia";
const std::string kTool = std::string(ZQ_BINARY_DIR) + "/zqtool";
const std::string kSample = std::string(ZQ_SOURCE_DIR) + "/sample";

struct Question {
  std::string text;
  std::array<std::string, 4> answers;
  std::string right;  // "A" to "D"
};

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The questions of the sample's source, in order (blocks of "Key: value" lines).
std::vector<Question> SampleQuestions() {
  std::ifstream in(kSample + "/questions.txt");
  std::vector<Question> out;
  Question q;
  bool open = false;
  for (std::string line; std::getline(in, line);) {
    const std::string t = Trimmed(line);
    if (t.empty() || t[0] == '#') continue;
    const size_t colon = t.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = Upper(Trimmed(t.substr(0, colon)));
    const std::string value = Trimmed(t.substr(colon + 1));
    if (key == "Q") {
      q = Question{};
      q.text = value;
      open = true;
    } else if (open && key.size() == 1 && key[0] >= 'A' && key[0] <= 'D') {
      q.answers[static_cast<size_t>(key[0] - 'A')] = value;
    } else if (open && key == "ANSWER") {
      q.right = Upper(value);
      out.push_back(q);
      open = false;
    }
  }
  return out;
}

std::string WrongAnswer(const Question& q) { return q.right == "A" ? "B" : "A"; }

std::string RightAligned(int number, size_t width) {
  const std::string text = std::to_string(number);
  return std::string(width - text.size(), ' ') + text;
}

std::string Today() { return hw::DateText(hw::RealClock().Now()); }

std::string LfOnly(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// A fresh copy of the sample installation with ZQ.DAT compiled from its source,
// as scripts/play.sh makes it.
class Installation {
 public:
  Installation() {
    fs::copy(kSample, dir_.Path(), fs::copy_options::recursive);
    int status = -1;
    const std::string out =
        RunProgram({kTool, "compile", dir_.File("questions.txt"), dir_.File("ZQ.DAT")}, &status);
    EXPECT_EQ(status, 0) << out;
  }
  const TempDir& Dir() const { return dir_; }
  std::string Path() const { return dir_.Path(); }
  std::string Read(const std::string& name) const { return dir_.Read(name); }

 private:
  TempDir dir_{false};
};

class GameE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kDoor)) << kDoor;
    ASSERT_TRUE(fs::exists(kTool)) << kTool;
    questions_ = SampleQuestions();
    ASSERT_GE(questions_.size(), 4u);
  }
  std::vector<Question> questions_;
};

// The SGR parameters in force at the first cell of `text` on a capture-pane -e
// row: those since the last reset before it.
std::vector<int> SgrBefore(const std::string& row, const std::string& text) {
  const size_t at = row.find(text);
  std::vector<int> params;
  for (size_t i = 0; i < at && at != std::string::npos; ++i) {
    if (row.compare(i, 2, "\x1b[") != 0) continue;
    const size_t end = row.find('m', i);
    if (end == std::string::npos || end > at) break;
    std::istringstream in(row.substr(i + 2, end - i - 2));
    for (std::string p; std::getline(in, p, ';');) {
      const int n = p.empty() ? 0 : std::atoi(p.c_str());
      if (n == 0) {
        params.clear();
      } else {
        params.push_back(n);
      }
    }
    i = end;
  }
  return params;
}

// The round screen seen on the sysop's console.
void ExpectRoundScreen(TmuxSession& console, const Question& q) {
  EXPECT_EQ(console.Text(4, 2, q.text.size()), q.text);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(console.Text(8 + i, 6, 3), std::string(1, static_cast<char>('A' + i)) + ". ");
    const std::string& answer = q.answers[static_cast<size_t>(i)];
    EXPECT_EQ(console.Text(8 + i, 9, answer.size() + 1), answer + " ");
  }
  EXPECT_EQ(console.Text(21, 4, 19), "YOUR ANSWER =====> ");
  EXPECT_EQ(console.Text(19, 5, 10), "Your Score");
}

int ShownScore(TmuxSession& console) { return std::atoi(Trimmed(console.Text(19, 17, 9)).c_str()); }

TEST_F(GameE2e, LocalPlayFromTheSampleInstallation) {
  HW_SKIP_WITHOUT_TMUX();
  Installation game;
  TmuxSession console({.command = {kDoor, "LOCAL"}, .workDir = game.Path()});
  ASSERT_TRUE(console.Started());

  // The banner, centred on row 12: it starts in column (80 - length) / 2.
  const std::string banner = "Initializing Mirrorvault";
  ASSERT_TRUE(console.WaitForText(12, banner));
  EXPECT_EQ(console.Row(12), std::string((80 - banner.size()) / 2 - 1, ' ') + banner);

  // The opening screen and its pause prompt.
  ASSERT_TRUE(console.WaitForText(23, "Press (ENTER) to Continue"));
  EXPECT_TRUE(console.WaitForText("a multiple-choice trivia door"));
  console.SendKeys({"Enter"});

  // The menu, then a round.
  ASSERT_TRUE(console.WaitForText(4, "Welcome To Gloam-Strider Trivia"));
  EXPECT_NE(console.Row(7).find("1 = Gloam-strider Trivia"), std::string::npos);
  console.SendKeys({"1", "Enter"});
  ASSERT_TRUE(console.WaitForText(21, "YOUR ANSWER =====>"));
  ExpectRoundScreen(console, questions_[0]);
  EXPECT_EQ(Trimmed(console.Text(20, 10, 3)), "1");
  const int before = ShownScore(console);

  // A right answer: the blinking verdict, then the next question 10 points up.
  console.SendKeys({questions_[0].right, "Enter"});
  ASSERT_TRUE(console.WaitForText(19, "CORRECT"));
  EXPECT_EQ(console.Text(19, 51, 8), "CORRECT ");
  const std::string verdictRow = Lines(console.Capture(true))[18];
  const std::vector<int> sgr = SgrBefore(verdictRow, "CORRECT");
  EXPECT_NE(std::find(sgr.begin(), sgr.end(), 5), sgr.end()) << verdictRow;
  ASSERT_TRUE(console.WaitForText(4, questions_[1].text));
  ASSERT_TRUE(console.WaitForText(21, "YOUR ANSWER =====>"));
  ExpectRoundScreen(console, questions_[1]);
  EXPECT_EQ(ShownScore(console), before + 10);

  // Q saves; 1 comes back to the same question with the saved score.
  console.SendKeys({"Q", "Enter"});
  ASSERT_TRUE(console.WaitForText(4, "Welcome To Gloam-Strider Trivia"));
  console.SendKeys({"1", "Enter"});
  ASSERT_TRUE(console.WaitForText(21, "YOUR ANSWER =====>"));
  EXPECT_EQ(console.Text(4, 2, questions_[1].text.size()), questions_[1].text);
  EXPECT_EQ(Trimmed(console.Text(20, 10, 3)), "2");
  EXPECT_EQ(ShownScore(console), before + 10);

  // V: the top ten with the sysop in it; two pauses lead back to the round.
  console.SendKeys({"V", "Enter"});
  ASSERT_TRUE(console.WaitForText("Top Ten Scores"));
  bool listed = false;
  for (const std::string& row : console.Rows()) {
    if (row.find(" 1. Sysop") != std::string::npos) {
      listed = Trimmed(row.substr(56)) == std::to_string(before + 10);
    }
  }
  EXPECT_TRUE(listed) << console.Capture();
  console.SendKeys({"Enter"});
  console.SendKeys({"Enter"});
  ASSERT_TRUE(console.WaitForText(21, "YOUR ANSWER =====>"));

  // E: the closing screens, the list offered and shown, the way back.
  console.SendKeys({"E", "Enter"});
  ASSERT_TRUE(console.WaitForText("Would you like to see the Top Ten List?"));
  console.SendKeys({"Y"});
  ASSERT_TRUE(console.WaitForText("Top Ten Scores"));
  // The sysop reads the list: an ENTER within half a second of Y would still
  // belong to Y.
  ASSERT_TRUE(console.WaitForText(23, "Press (ENTER) to Continue"));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  console.SendKeys({"Enter"});
  // The last line is drawn just before the program ends and the console is
  // shut down; seeing it is a bonus, the exit status is the proof.
  PollUntil([&] {
    return console.ExitCode().has_value() ||
           console.Capture().find("Returning you to DOS") != std::string::npos;
  });
  EXPECT_EQ(console.WaitForExit(), 0);

  // The player's record: name, question, the reserved fields, score, date.
  const std::string players = game.Read("PLAYERS.DAT");
  ASSERT_EQ(players.size(), 64u);
  EXPECT_EQ(players.substr(0, 30), "SysOp" + std::string(25, ' '));
  EXPECT_EQ(Trimmed(players.substr(30, 3)), "2");
  for (size_t field = 33; field < 45; field += 3) {
    EXPECT_EQ(Trimmed(players.substr(field, 3)), "1") << "column " << field + 1;
  }
  EXPECT_EQ(Trimmed(players.substr(45, 9)), std::to_string(before + 10));
  EXPECT_EQ(players.substr(54, 10), Today());

  // The top-ten data file, the plain and the ANSI bulletin.
  const std::vector<std::string> data = Lines(game.Read("ZQKWZ1.BUL"));
  ASSERT_EQ(data.size(), 11u);
  EXPECT_EQ(data[0], "ZQKWZ1.BLT");
  EXPECT_EQ(data[1], " " + std::to_string(before + 10) + " ,Sysop");
  for (size_t i = 2; i < data.size(); ++i) EXPECT_EQ(data[i], " 0 ,NO NAME") << i;

  const std::string plainText = game.Read("ZQKWZ1.BLT");
  const std::vector<std::string> plain = Lines(plainText);
  ASSERT_GE(plain.size(), 14u);
  EXPECT_NE(plain[0].find("ZQ TRIVIA  Top Ten Scores"), std::string::npos);
  EXPECT_NE(plain[1].find("Last updated on " + Today() + " at "), std::string::npos);
  for (size_t place = 1; place <= 10; ++place) {
    const std::string& line = plain[2 + place];
    SCOPED_TRACE(line);
    ASSERT_GE(line.size(), 66u);
    EXPECT_EQ(line[12], '.');
    EXPECT_EQ(Trimmed(line.substr(0, 12)), std::to_string(place));
    EXPECT_EQ(Trimmed(line.substr(13, 43)), place == 1 ? "Sysop" : "NO NAME");
    EXPECT_EQ(line.substr(56, 10), RightAligned(place == 1 ? before + 10 : 0, 10));
  }
  // The ANSI bulletin as a caller's terminal draws it: its dots in column 14,
  // its scores in columns 61 to 70, the leader in red, the others in cyan.
  const std::string ansiText = game.Read("ZQKWZ1G.BLT");
  VtermScreen drawn(24, 80);
  drawn.Feed(ansiText);
  EXPECT_NE(drawn.Row(1).find("ZQ TRIVIA  Top Ten Scores"), std::string::npos);
  EXPECT_EQ(Trimmed(drawn.Row(3)).size(), 79u * std::string("═").size());
  for (int place = 1; place <= 10; ++place) {
    const int row = 3 + place;
    SCOPED_TRACE(drawn.Row(row));
    EXPECT_EQ(drawn.Text(row, 14, 1), ".");
    EXPECT_EQ(Trimmed(drawn.Text(row, 11, 3)), std::to_string(place));
    EXPECT_EQ(Trimmed(drawn.Text(row, 15, 46)), place == 1 ? "Sysop" : "NO NAME");
    EXPECT_EQ(drawn.Text(row, 61, 10), RightAligned(place == 1 ? before + 10 : 0, 10));
    EXPECT_EQ(drawn.CellAt(row, 14).pcFg, place == 1 ? 12 : 11);
  }

  // The copies SYSOP.CFG names: line 1 the ANSI bulletin, line 2 the plain one.
  EXPECT_EQ(game.Read("bulletins/ZQTOPG.ANS"), ansiText);
  EXPECT_EQ(game.Read("bulletins/ZQTOP.ASC"), plainText);
}

// A local session from its opening screen through the menu's E to the top-ten
// offer of the exit.
testing::AssertionResult LeaveFromTheMenu(TmuxSession& console) {
  if (!console.Started()) return testing::AssertionFailure() << "tmux did not start";
  if (auto shown = console.WaitForText(23, "Press (ENTER) to Continue"); !shown) return shown;
  console.SendKeys({"Enter"});
  if (auto shown = console.WaitForText(4, "Welcome To Gloam-Strider Trivia"); !shown) return shown;
  console.SendKeys({"E", "Enter"});
  return console.WaitForText("Would you like to see the Top Ten List?");
}

// The door's last words stay in the sysop's terminal once the door has exited
// and the console has given the terminal back.
TEST_F(GameE2e, LastScreenStaysOnTheSysopsTerminal) {
  HW_SKIP_WITHOUT_TMUX();
  Installation game;
  TmuxSession console({.command = {kDoor, "LOCAL"}, .workDir = game.Path()});
  ASSERT_TRUE(LeaveFromTheMenu(console));
  console.SendKeys({"N"});
  EXPECT_EQ(console.WaitForExit(), 0);
  EXPECT_TRUE(console.WaitForText("Returning you to DOS")) << console.Capture();
}

// In a local session the player is the sysop: the ENTER typed right behind the
// hot key Y belongs to Y, so the list stays until the next ENTER.
TEST_F(GameE2e, LocalEnterBehindAHotKeyBelongsToIt) {
  HW_SKIP_WITHOUT_TMUX();
  Installation game;
  TmuxSession console({.command = {kDoor, "LOCAL"}, .workDir = game.Path()});
  ASSERT_TRUE(LeaveFromTheMenu(console));
  console.SendKeys({"Y", "Enter"});
  ASSERT_TRUE(console.WaitForText("Top Ten Scores"));
  ASSERT_TRUE(console.WaitForText(23, "Press (ENTER) to Continue"));
  // Twice the time an ENTER still belongs to its hot key.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_FALSE(console.ExitCode().has_value());
  EXPECT_NE(console.Capture().find("Top Ten Scores"), std::string::npos) << console.Capture();
  console.SendKeys({"Enter"});
  EXPECT_EQ(console.WaitForExit(), 0);
}

TEST_F(GameE2e, RemoteDoorSysCallThroughATerminalEmulator) {
  HW_SKIP_WITHOUT_TMUX();
  Installation game;
  // LF line ends, as a Unix BBS writes them; the rewrite is a new file.
  game.Dir().Write("DOOR.SYS", LfOnly(game.Read("DOOR.SYS")));
  const unsigned long doorSysInode = game.Dir().Inode("DOOR.SYS");
  CallerTerminal caller;
  TmuxSession console({.command = {kDoor, "zqtrivia.cfg"},
                       .workDir = game.Path(),
                       .env = {"HATCHWORK_COM1=" + caller.SlavePath()}});
  ASSERT_TRUE(console.Started());

  // The cursor-position answer made the door take the caller for ANSI.
  ASSERT_TRUE(caller.WaitForReceived("Your choice please"));
  EXPECT_EQ(caller.Received().substr(0, 4), "\x1b[6n");
  EXPECT_NE(caller.Row(9).find("This Door game requires Ansi Graphics"), std::string::npos)
      << caller.Screen();
  caller.Type("Y\r");
  ASSERT_TRUE(caller.WaitForText(23, "Press (ENTER) to Continue"));
  caller.Type("\r");
  ASSERT_TRUE(caller.WaitForText(4, "Welcome To Gloam-Strider Trivia"));
  ASSERT_TRUE(console.WaitForText(24, "SAMMY SAMPLER"));

  // Two questions: the first answered right, the second wrong.
  caller.Type("1\r");
  for (size_t i = 0; i < 2; ++i) {
    const Question& q = questions_[i];
    ASSERT_TRUE(caller.WaitForText(4, q.text));
    ASSERT_TRUE(caller.WaitForText(21, "YOUR ANSWER =====>"));
    EXPECT_EQ(caller.Text(8, 6, 2), "A.");
    EXPECT_EQ(caller.Text(8, 9, static_cast<int>(q.answers[0].size())), q.answers[0]);
    caller.Type((i == 0 ? q.right : WrongAnswer(q)) + "\r");
    ASSERT_TRUE(caller.WaitForText(19, i == 0 ? "CORRECT" : "WRONG"));
    EXPECT_TRUE(caller.CellAt(19, 51).blink);
  }
  ASSERT_TRUE(caller.WaitForText(4, questions_[2].text));
  ASSERT_TRUE(caller.WaitForText(21, "YOUR ANSWER =====>"));
  EXPECT_EQ(Trimmed(caller.Text(19, 17, 9)), "10");

  // E, and no list.
  caller.Type("E\r");
  ASSERT_TRUE(caller.WaitForText(11, "Would you like to see the Top Ten List?"));
  caller.Type("N");
  EXPECT_EQ(console.WaitForExit(), 0);
  ASSERT_TRUE(caller.WaitForReceived("reloads."));

  const std::vector<std::string> doorSys = Lines(game.Read("DOOR.SYS"));
  EXPECT_NE(game.Dir().Inode("DOOR.SYS"), doorSysInode) << "not written back";
  EXPECT_EQ(game.Read("DOOR.SYS").find('\r'), std::string::npos) << "LF ends not kept";
  ASSERT_GE(doorSys.size(), 19u);
  EXPECT_TRUE(doorSys[18] == "60" || doorSys[18] == "59") << doorSys[18];
  const std::string players = game.Read("PLAYERS.DAT");
  ASSERT_EQ(players.size(), 64u);
  EXPECT_EQ(Trimmed(players.substr(0, 30)), "SAMMY SAMPLER");
  EXPECT_EQ(Trimmed(players.substr(30, 3)), "3");
  EXPECT_EQ(Trimmed(players.substr(45, 9)), "10");
}

std::string DoorSysFor(const std::string& name) {
  std::ifstream in(kSample + "/DOOR.SYS");
  std::string text;
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += (++n == 10 ? name : line) + "\r\n";
  }
  return text;
}

struct Caller {
  std::string name;
  std::string node;  // the folder of its drop file and configuration
  int rounds;        // right answers, each saved with Q
};

// Plays `rounds` questions right, each followed by Q and 1 again, then E.
testing::AssertionResult PlaySaving(CallerTerminal& caller, const std::vector<Question>& qs,
                                    int rounds) {
  if (auto r = caller.WaitForReceived("Your choice please"); !r) return r;
  caller.Type("Y\r");
  if (auto r = caller.WaitForText(23, "Press (ENTER) to Continue"); !r) return r;
  caller.Type("\r");
  for (int i = 0; i < rounds; ++i) {
    if (auto r = caller.WaitForText(4, "Welcome To Gloam-Strider Trivia"); !r) return r;
    caller.Type("1\r");
    const Question& q = qs[static_cast<size_t>(i)];
    if (auto r = caller.WaitForText(4, q.text); !r) return r;
    if (auto r = caller.WaitForText(21, "YOUR ANSWER =====>"); !r) return r;
    caller.Type(q.right + "\r");
    if (auto r = caller.WaitForText(4, qs[static_cast<size_t>(i + 1)].text); !r) return r;
    if (auto r = caller.WaitForText(21, "YOUR ANSWER =====>"); !r) return r;
    caller.Type("Q\r");
  }
  if (auto r = caller.WaitForText(4, "Welcome To Gloam-Strider Trivia"); !r) return r;
  caller.Type("E\r");
  if (auto r = caller.WaitForText(11, "Would you like to see the Top Ten List?"); !r) return r;
  caller.Type("N");
  return testing::AssertionSuccess();
}

TEST_F(GameE2e, TwoCallsAtOnceKeepBothPlayers) {
  Installation game;
  const std::vector<Caller> callers = {{"ALICE AHEAD", "node1", 3}, {"BOB BEHIND", "node2", 2}};
  std::vector<std::unique_ptr<CallerTerminal>> lines;
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (const Caller& c : callers) {
    fs::create_directory(game.Dir().File(c.node));
    const std::string dropFile = game.Dir().File(c.node + "/DOOR.SYS");
    game.Dir().Write(c.node + "/DOOR.SYS", DoorSysFor(c.name));
    game.Dir().Write(c.node + ".cfg", dropFile + "\r\nThe Lamplight Exchange\r\nRowan\r\nHale\r\n");
    lines.push_back(std::make_unique<CallerTerminal>());
    doors.push_back(std::make_unique<DoorProcess>(
        DoorProcessOptions{.workDir = game.Path(),
                           .args = {c.node + ".cfg"},
                           .env = {"HATCHWORK_COM1=" + lines.back()->SlavePath()},
                           .log = game.Dir().File(c.node + ".log")}));
  }
  // Both play at once: each on its own thread, the saves interleaving.
  std::vector<testing::AssertionResult> played(callers.size(), testing::AssertionSuccess());
  std::vector<std::thread> players;
  for (size_t i = 0; i < callers.size(); ++i) {
    players.emplace_back(
        [&, i] { played[i] = PlaySaving(*lines[i], questions_, callers[i].rounds); });
  }
  for (auto& t : players) t.join();
  for (size_t i = 0; i < callers.size(); ++i) {
    SCOPED_TRACE(callers[i].name);
    EXPECT_TRUE(played[i]) << game.Read(callers[i].node + ".log");
    EXPECT_EQ(doors[i]->WaitForExit(), 0);
  }

  const std::string records = game.Read("PLAYERS.DAT");
  ASSERT_EQ(records.size(), 128u);
  for (const Caller& c : callers) {
    SCOPED_TRACE(c.name);
    bool found = false;
    for (size_t at = 0; at < records.size(); at += 64) {
      if (Trimmed(records.substr(at, 30)) != c.name) continue;
      found = true;
      EXPECT_EQ(Trimmed(records.substr(at + 30, 3)), std::to_string(c.rounds + 1));
      EXPECT_EQ(Trimmed(records.substr(at + 45, 9)), std::to_string(10 * c.rounds));
    }
    EXPECT_TRUE(found) << records;
  }
  const std::vector<std::string> data = Lines(game.Read("ZQKWZ1.BUL"));
  ASSERT_GE(data.size(), 3u);
  EXPECT_EQ(data[1], " 30 ,Alice Ahead");
  EXPECT_EQ(data[2], " 20 ,Bob Behind");
}

// Byte 255 is a CP437 character on a pty: FF FA (telnet's IAC SB anywhere
// else) swallows nothing, and 1 ENTER after two backspaces starts the round.
TEST_F(GameE2e, TelnetBytesOnAPtyAreCharacters) {
  Installation game;
  game.Dir().Write("DOOR.SYS", DoorSysFor("PAT PTY"));
  game.Dir().Write("pty.cfg", "DOOR.SYS\r\nThe Lamplight Exchange\r\nRowan\r\nHale\r\n");
  CallerTerminal caller;
  DoorProcess door({.workDir = game.Path(),
                    .args = {"pty.cfg"},
                    .env = {"HATCHWORK_COM1=" + caller.SlavePath()},
                    .log = game.Dir().File("door.log")});
  ASSERT_TRUE(caller.WaitForReceived("Your choice please")) << game.Read("door.log");
  caller.Type("Y\r");
  ASSERT_TRUE(caller.WaitForText(23, "Press (ENTER) to Continue"));
  caller.Type("\r");
  ASSERT_TRUE(caller.WaitForText(4, "Welcome To Gloam-Strider Trivia"));
  caller.Type("\xff\xfa\b\b1\r");
  EXPECT_TRUE(caller.WaitForText(4, questions_[0].text));
  caller.HangUp();
  EXPECT_EQ(door.WaitForExit(), 0);
}

// The caller's side of a pty line, drained as the door writes: the last stretch
// of what came (for the prompts), and how much came in all.
class DrainedLine {
 public:
  explicit DrainedLine(PtyPair& line) : line_(line) {}
  // Drains until done() holds; false when the line closed or patience ran out.
  bool Until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kTmuxPatience;
    char buf[65536];
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{line_.Master(), POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = read(line_.Master(), buf, sizeof buf);
      if (n <= 0) return false;
      total_ += static_cast<uint64_t>(n);
      recent_.append(buf, static_cast<size_t>(n));
      if (recent_.size() > kKept) recent_.erase(0, recent_.size() - kKept);
    }
    return true;
  }
  // Drains until text has come, and forgets what came so far.
  bool UntilText(const std::string& text) {
    const bool came = Until([&] { return recent_.find(text) != std::string::npos; });
    recent_.clear();
    return came;
  }
  uint64_t Total() const { return total_; }

 private:
  static constexpr size_t kKept = 65536;
  PtyPair& line_;
  std::string recent_;
  uint64_t total_ = 0;
};

// An opening screen of 8 GiB (a sparse file, as a broken copy may leave): the
// door sends it block by block in bounded memory, and a hang-up in the middle
// ends the call at once.
TEST_F(GameE2e, AHugeScreenFileIsSentInBoundedMemoryAndAHangUpEndsIt) {
  Installation game;
  game.Dir().Write("DOOR.SYS", DoorSysFor("SAM SPARSE"));
  game.Dir().Write("huge.cfg", "DOOR.SYS\r\nThe Lamplight Exchange\r\nRowan\r\nHale\r\n");
  const int screen = open(game.Dir().File("0001.DAT").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  ASSERT_GE(screen, 0);
  ASSERT_EQ(ftruncate(screen, off_t{8} << 30), 0);
  close(screen);

  PtyPair line;
  DoorProcess door({.workDir = game.Path(),
                    .args = {"huge.cfg"},
                    .env = {"HATCHWORK_COM1=" + line.SlavePath()},
                    .log = game.Dir().File("door.log")});
  DrainedLine caller(line);
  ASSERT_TRUE(caller.UntilText("Your choice please")) << game.Read("door.log");
  WriteAll(line.Master(), "Y\r");
  line.CloseSlave();
  constexpr uint64_t kWellInto = uint64_t{64} << 20;
  ASSERT_TRUE(caller.Until([&] { return caller.Total() > kWellInto; })) << game.Read("door.log");
  const long peakKib = PeakRssKib(door.Pid());
  EXPECT_GT(peakKib, 0);
  EXPECT_LT(peakKib, PeakRssLimitKib());

  line.CloseMaster();
  // A liveness bound, generous: the door ends within a second of the hang-up.
  EXPECT_TRUE(door.WaitForExit(std::chrono::seconds(1)).has_value());
}

// A help screen of 32 MiB that moves the cursor (so it is sent unpaged, as one
// text): it goes out as it is read, in bounded memory, and a hang-up in the
// middle ends the call at once.
TEST_F(GameE2e, AHugeAnsiHelpScreenIsSentInBoundedMemoryAndAHangUpEndsIt) {
  Installation game;
  game.Dir().Write("DOOR.SYS", DoorSysFor("HAL HELPFUL"));
  game.Dir().Write("help.cfg", "DOOR.SYS\r\nThe Lamplight Exchange\r\nRowan\r\nHale\r\n");
  std::string help = "\x1b[s\x1b[1;1H";
  while (help.size() < (size_t{32} << 20)) help += std::string(78, 'h') + "\r\n";
  game.Dir().Write("HELP.DAT", help);
  help = std::string();

  PtyPair line;
  DoorProcess door({.workDir = game.Path(),
                    .args = {"help.cfg"},
                    .env = {"HATCHWORK_COM1=" + line.SlavePath()},
                    .log = game.Dir().File("door.log")});
  DrainedLine caller(line);
  const std::pair<const char*, const char*> steps[] = {
      {"Your choice please", "Y\r"},
      {"to Continue", "\r"},
      {"Welcome To Gloam-Strider Trivia", "1\r"},
      {"YOUR ANSWER =====>", "H\r"},
  };
  for (const auto& [prompt, answer] : steps) {
    ASSERT_TRUE(caller.UntilText(prompt)) << prompt << "\n" << game.Read("door.log");
    WriteAll(line.Master(), answer);
  }
  line.CloseSlave();
  const uint64_t before = caller.Total();
  constexpr uint64_t kWellInto = uint64_t{8} << 20;
  ASSERT_TRUE(caller.Until([&] { return caller.Total() - before > kWellInto; }))
      << game.Read("door.log");
  const long peakKib = PeakRssKib(door.Pid());
  EXPECT_GT(peakKib, 0);
  EXPECT_LT(peakKib, PeakRssLimitKib());

  line.CloseMaster();
  EXPECT_TRUE(door.WaitForExit(std::chrono::seconds(1)).has_value());
}

// A listening socket on the loopback; Accept gives the caller's connection.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&at), len) != 0 || listen(fd_, 1) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
      throw std::runtime_error("no loopback socket");
    }
    port_ = ntohs(at.sin_port);
  }
  ~LoopbackListener() { close(fd_); }
  int Port() const { return port_; }
  int Accept() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(kTmuxPatience.count())) != 1) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Debian's telnet client in a tmux pane is the caller; the accepted connection
// is handed to the door as fd:3, the door in a session of its own with no
// terminal, told that the client is its direct peer (as the stand-alone door's
// wrapper tells it). The client must go to character mode with the door echoing.
TEST_F(GameE2e, RealTelnetClientOnASocketLine) {
  HW_SKIP_WITHOUT_TMUX();
  if (!fs::exists("/usr/bin/telnet")) GTEST_SKIP() << "the telnet client is not installed";
  Installation game;
  game.Dir().Write("DOOR.SYS", DoorSysFor("TELLY NET"));
  game.Dir().Write("net.cfg", "DOOR.SYS\r\nThe Lamplight Exchange\r\nRowan\r\nHale\r\n");
  LoopbackListener listener;
  TmuxSession client(
      {.command = {"/usr/bin/telnet", "127.0.0.1", std::to_string(listener.Port())}, .rows = 24});
  const int connection = listener.Accept();
  ASSERT_GE(connection, 0) << client.Capture();
  DoorProcess door({.workDir = game.Path(),
                    .args = {"net.cfg"},
                    .env = {"HATCHWORK_COM1=fd:3", "HATCHWORK_TELNET_NEGOTIATE=1"},
                    .log = game.Dir().File("door.log"),
                    .handFd = connection});
  close(connection);

  // Positioned where the door put it: the ANSI test saw the cursor report.
  ASSERT_TRUE(client.WaitForText(10, " Your choice please <YES,NO, OR EXIT>"))
      << game.Read("door.log");
  client.SendText("Y");
  ASSERT_TRUE(client.WaitForText(10, "EXIT>Y"));
  // The Y is the door's echo in its green (the client's own echo would be in
  // the terminal's colours), there before ENTER: the client sends each key.
  const std::string row10 = Lines(client.Capture(true))[9];
  const size_t prompt = row10.find("EXIT>");
  ASSERT_NE(prompt, std::string::npos) << row10;
  const std::string echoed = row10.substr(prompt + 5, row10.find('Y', prompt) - prompt - 5);
  EXPECT_TRUE(echoed.find("92") != std::string::npos || echoed.find("32") != std::string::npos)
      << row10;
  client.SendKeys({"Enter"});
  ASSERT_TRUE(client.WaitForText(23, "Press (ENTER) to Continue"));
  client.SendKeys({"Enter"});
  ASSERT_TRUE(client.WaitForText(4, "Welcome To Gloam-Strider Trivia")) << client.Capture();
  EXPECT_EQ(client.Text(4, 12, 31), "Welcome To Gloam-Strider Trivia");
  EXPECT_EQ(client.Text(7, 13, 24), "1 = Gloam-strider Trivia");
  client.SendText("1");
  client.SendKeys({"Enter"});
  ASSERT_TRUE(client.WaitForText(4, questions_[0].text)) << client.Capture();
  // Neither the cursor report nor the typing was printed by the client.
  const std::string screen = client.Capture();
  EXPECT_EQ(screen.find("^["), std::string::npos) << screen;
}

// The caller's screen as rows of text, the time of the top ten's "Last updated"
// line blanked (the two calls may straddle a minute).
std::vector<std::string> ScreenRows(const std::function<std::string(int)>& row) {
  std::vector<std::string> rows;
  for (int r = 1; r <= 24; ++r) {
    std::string text = row(r);
    const size_t at = text.find(" at ");
    if (text.find("Last updated on") != std::string::npos && at != std::string::npos) {
      text.erase(at);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(text);
  }
  return rows;
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string all;
  for (const std::string& r : rows) all += r + "\n";
  return all;
}

// A whole game by a caller in Debian's telnet client in a UTF-8 tmux pane, the
// character set found out by the door (HATCHWORK_CHARSET unset), next to the
// same game by a CP437 terminal (libvterm on a pty): at every step the UTF-8
// caller sees the same characters in every cell, the frames as Unicode box
// characters, the probe leaving nothing and the typing shown once.
TEST_F(GameE2e, Utf8TelnetCallerSeesWhatACp437CallerSees) {
  HW_SKIP_WITHOUT_TMUX();
  if (!fs::exists("/usr/bin/telnet")) GTEST_SKIP() << "the telnet client is not installed";
  Installation netGame, ptyGame;
  for (const Installation* game : {&netGame, &ptyGame}) {
    game->Dir().Write("DOOR.SYS", DoorSysFor("TELLY NET"));
    game->Dir().Write("node.cfg", "DOOR.SYS\r\nThe Lamplight Exchange\r\nRowan\r\nHale\r\n");
  }
  LoopbackListener listener;
  TmuxSession client(
      {.command = {"/usr/bin/telnet", "127.0.0.1", std::to_string(listener.Port())}, .rows = 24});
  const int connection = listener.Accept();
  ASSERT_GE(connection, 0) << client.Capture();
  DoorProcess netDoor({.workDir = netGame.Path(),
                       .args = {"node.cfg"},
                       .env = {"HATCHWORK_COM1=fd:3", "HATCHWORK_TELNET_NEGOTIATE=1"},
                       .log = netGame.Dir().File("door.log"),
                       .handFd = connection});
  close(connection);
  CallerTerminal cp437;
  DoorProcess ptyDoor({.workDir = ptyGame.Path(),
                       .args = {"node.cfg"},
                       .env = {"HATCHWORK_COM1=" + cp437.SlavePath()},
                       .log = ptyGame.Dir().File("door.log")});

  const Question& first = questions_[0];
  const Question& second = questions_[1];
  struct Step {
    std::string keys;  // typed by both callers; '\r' is ENTER
    int row;           // then both wait for this text on this row
    std::string text;
  };
  const std::vector<Step> steps = {
      {"", 10, " Your choice please <YES,NO, OR EXIT>"},
      {"Y", 10, "EXIT>Y"},
      {"\r", 23, "Press (ENTER) to Continue"},
      {"\r", 4, "Welcome To Gloam-Strider Trivia"},
      {"H\r", 23, "Press (ENTER) to Continue"},
      {"\r", 4, "Welcome To Gloam-Strider Trivia"},
      {"1\r", 4, first.text},
      {WrongAnswer(first), 21, "=====> " + WrongAnswer(first)},
      {"\r", 19, "WRONG"},
      {"", 4, second.text},
      {second.right + "\r", 19, "CORRECT"},
      {"", 19, "Your Score  10"},
      {"V\r", 1, "Top Ten Scores"},
      {"\r", 1, "Top Ten Scores"},
      {"\r", 19, "Your Score  10"},
      {"Q\r", 4, "Welcome To Gloam-Strider Trivia"},
      {"E\r", 11, "Would you like to see the Top Ten List?"},
      {"Y\r", 4, "1. Telly Net"},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i) + ": \"" + step.text + "\"");
    for (char key : step.keys) {
      if (key == '\r') {
        client.SendKeys({"Enter"});
      } else {
        client.SendText(std::string(1, key));
      }
    }
    cp437.Type(step.keys);
    ASSERT_TRUE(cp437.WaitForText(step.row, step.text)) << ptyGame.Read("door.log");
    ASSERT_TRUE(client.WaitForText(step.row, step.text)) << netGame.Read("door.log");
    // Both have reached the step; the screens settle to the same cells.
    std::vector<std::string> reference, seen;
    const bool same = PollUntil([&] {
      reference = ScreenRows([&](int r) { return cp437.Row(r); });
      seen = ScreenRows([&](int r) { return client.Row(r); });
      return reference == seen;
    });
    ASSERT_TRUE(same) << "the UTF-8 caller:\n"
                      << Joined(seen) << "the CP437 caller:\n"
                      << Joined(reference);
    if (i == 2) {
      // The opening screen's double frame and its inner single one.
      EXPECT_EQ(client.Text(1, 1, 2), "╔═");
      EXPECT_EQ(client.Text(1, 79, 1), "╗");
      EXPECT_EQ(client.Text(3, 11, 2), "██");
      EXPECT_EQ(client.Text(11, 6, 2), "┌─");
    }
  }
  client.SendKeys({"Enter"});
  cp437.Type("\r");
  EXPECT_EQ(netDoor.WaitForExit(), 0);
  EXPECT_EQ(ptyDoor.WaitForExit(), 0);
  // Each call was told apart: UTF-8 for the telnet client, CP437 for the other.
  EXPECT_NE(netGame.Read("CALLS.LOG").find(", ANSI, utf8 |"), std::string::npos)
      << netGame.Read("CALLS.LOG");
  EXPECT_NE(ptyGame.Read("CALLS.LOG").find(", ANSI, cp437 |"), std::string::npos)
      << ptyGame.Read("CALLS.LOG");
}

}  // namespace
}  // namespace hwtest
