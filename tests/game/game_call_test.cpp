// Whole calls of the game in-process: the caller on a pty seen through libvterm,
// the fake clock moved by the door's own waits.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "game/game_main.hpp"
#include "game/player_record.hpp"
#include "game/question_record.hpp"
#include "support/door_harness.hpp"

namespace {

std::string Questions() {
  return zq::EncodeQuestion(
             {"1", "  Capital of France?  ", {"Rome", "Paris", "Oslo", "Bern"}, "b"}) +
         zq::EncodeQuestion({"2", "Two plus two?", {"3", "4", "5", "22"}, "B"});
}

// A small installation: SYSOP.CFG sending the bulletins to BLT\, one-line
// screen files, two questions.
void Install(hwtest::TempDir& d) {
  d.Write("SYSOP.CFG", "BLT\\ANSI.BLT\r\nBLT\\PLAIN.BLT\r\nx\r\nx\r\nx\r\nx\r\n");
  d.Write("BLT/keep", "");
  for (const char* screen : {"0001.DAT", "0002.DAT", "0005.DAT", "0006.DAT", "0009.DAT"}) {
    d.Write(screen, std::string("[") + screen + "]");
  }
  d.Write("HELP.DAT", "HELP TEXT\r\n");
  d.Write("ZQ.DAT", Questions());
}

struct GameCall : ::testing::Test {
  hwtest::DoorHarness h;
  std::string tail;

  void SetUp() override {
    tail = h.WriteDoorSysSetup("JOHN DOE");
    Install(h.Dir());
  }

  // Types each text at 10-second steps from the start, one per prompt.
  void Script(const std::vector<std::string>& inputs, int64_t firstMs = 10000) {
    int64_t at = firstMs;
    for (const auto& in : inputs) {
      h.CallerTypesAt(at, in);
      at += 10000;
    }
  }
  void Snapshot(int64_t atMs, std::function<void()> look) { h.Clock().At(atMs, std::move(look)); }
  int Play(const std::string& commandTail) {
    return h.Run([&] { zq::GameMain(h.Door(), commandTail); });
  }
};

// The palette index libvterm reports for a PC colour (bright ones as index + 8).
int Vt(int pcColour) {
  static const int kAnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsiOrder[pcColour & 7] + (pcColour & 8);
}

// What the sysop's screen holds at a cell: the character and the attribute.
std::pair<char, uint8_t> LocalCell(hw::Door& door, int row, int col) {
  const hw::Cell c = door.local.Cells().At(row, col);
  return {static_cast<char>(c.ch), c.attr};
}

TEST_F(GameCall, RemoteCallerPlaysQuitsResumesAndLeaves) {
  Script({"Y\r", "\r", "1\r",
          "BB\r",             // 40 s: not a round key, the prompt repeats
          "b\r",              // 50 s: right (the stored answer is "b")
          "V\r", "\r", "\r",  // 60-80 s: the top ten, shown at once, then two pauses
          "Q\r", "1\r",       // 90 s back to the menu, 100 s a new round
          "E\r",              // 110 s: leave
          "N"});              // 120 s: no list at the exit
  struct Look {
    std::string question, verdict, score, number;
  };
  std::map<int64_t, Look> seen;
  for (int64_t at : {45000, 51000, 55000, 105000}) {
    Snapshot(at, [&, at] {
      auto& v = h.Screen();
      seen[at] = {v.Text(4, 2, 18), v.Text(19, 51, 8), v.Text(19, 17, 2), v.Text(20, 10, 3)};
    });
  }
  Snapshot(51000, [&] {
    auto& v = h.Screen();
    EXPECT_EQ(v.Text(4, 1, 1), " ");
    EXPECT_EQ(v.CellAt(4, 2).fg, Vt(14));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v.Text(8 + i, 6, 2), std::string(1, char('A' + i)) + ".");
    EXPECT_EQ(v.Text(9, 9, 6), "Paris ");
    EXPECT_EQ(v.CellAt(9, 9).fg, Vt(14));
    EXPECT_EQ(v.Text(19, 5, 10), "Your Score");
    EXPECT_EQ(v.Text(19, 42, 7), "STATUS:");
    EXPECT_EQ(v.Text(21, 4, 19), "YOUR ANSWER =====> ");
    EXPECT_EQ(v.CellAt(21, 4).fg, Vt(11));
    EXPECT_TRUE(v.CellAt(19, 51).blink);
    EXPECT_EQ(v.CellAt(19, 51).fg, Vt(14));
    // The sysop sees the same on the cell screen.
    EXPECT_EQ(LocalCell(h.Door(), 4, 2), std::make_pair('C', uint8_t{14}));
    EXPECT_EQ(LocalCell(h.Door(), 19, 51).first, 'C');
    EXPECT_EQ(LocalCell(h.Door(), 19, 51).second & 0x8F, 0x80 | 14);
    EXPECT_EQ(LocalCell(h.Door(), 21, 4), std::make_pair('Y', uint8_t{11}));
  });
  Snapshot(65000, [&] {
    auto& v = h.Screen();
    std::string all;
    for (int r = 1; r <= 24; ++r) all += v.Row(r) + "\n";
    EXPECT_NE(all.find(" 1. John Doe"), std::string::npos) << all;
  });

  EXPECT_NE(Play(tail), -1);

  EXPECT_EQ(seen[45000].question, "Capital of France?");
  EXPECT_EQ(seen[45000].verdict, "        ");
  EXPECT_EQ(seen[45000].number, "1  ");
  EXPECT_EQ(seen[51000].verdict, "CORRECT ");
  EXPECT_EQ(seen[51000].score, "0 ");
  EXPECT_EQ(seen[55000].question.substr(0, 13), "Two plus two?");
  EXPECT_EQ(seen[55000].score, "10");
  EXPECT_EQ(seen[55000].number, "2  ");
  // The new round resumes where Q left it, with the saved score.
  EXPECT_EQ(seen[105000].question.substr(0, 13), "Two plus two?");
  EXPECT_EQ(seen[105000].score, "10");

  EXPECT_EQ(h.Dir().Read("PLAYERS.DAT"),
            zq::EncodePlayer({"JOHN DOE", "2", {"1", "1", "1", "1"}, "10", "03-21-2026"}));
  const std::string plain = h.Dir().Read("ZQKWZ1.BLT");
  EXPECT_NE(plain.find(" 1. John Doe"), std::string::npos);
  EXPECT_EQ(h.Dir().Read("BLT/PLAIN.BLT"), plain);
  EXPECT_EQ(h.Dir().Read("BLT/ANSI.BLT"), h.Dir().Read("ZQKWZ1G.BLT"));
  EXPECT_NE(h.Dir().Read("ZQKWZ.LOG").find("\r\nJOHN DOE      03-21-2026    14:03:"),
            std::string::npos);
}

TEST_F(GameCall, AnsiQuestionMenuAndHelpScreens) {
  Script({"yes\r", "\r", "2\r", "h\r", "\r", "E\r", "N"});
  std::map<int64_t, std::vector<std::string>> rows;
  for (int64_t at : {5000, 25000, 35000, 45000, 55000}) {
    Snapshot(at, [&, at] {
      for (int r = 1; r <= 24; ++r) rows[at].push_back(h.Screen().Row(r));
    });
  }
  std::string helpTop;
  Snapshot(45000, [&] {
    for (int c = 1; c <= 9; ++c) helpTop += static_cast<char>(h.Door().local.Cells().At(1, c).ch);
  });
  EXPECT_NE(Play(tail), -1);
  // Rows are 1-based on screen, 0-based here.
  EXPECT_EQ(rows[5000][8], " This Door game requires Ansi Graphics Does your System support them?");
  EXPECT_EQ(rows[5000][9], " Your choice please <YES,NO, OR EXIT>");
  for (int64_t at : {25000, 35000, 55000}) {
    EXPECT_EQ(rows[at][3].substr(11, 31), "Welcome To Gloam-Strider Trivia") << at;
    EXPECT_EQ(rows[at][3].substr(58), "Version 1.0") << at;
    EXPECT_EQ(rows[at][6], std::string(12, ' ') + "1 = Gloam-strider Trivia") << at;
    EXPECT_EQ(rows[at][10], std::string(12, ' ') + "H = HELP") << at;
  }
  // "2" is refused and the menu stays as it was drawn, the typing echoed at the prompt.
  EXPECT_EQ(rows[35000][21].substr(42, 1), "2");
  // The help screen file, as the sysop sees it (the console homes the cursor on a clear).
  EXPECT_EQ(helpTop, "HELP TEXT");
}

TEST_F(GameCall, WrongAnswerKeepsTheScoreAndMovesOn) {
  Script({"Y\r", "\r", "1\r", "a\r", "r\r", "E\r", "N"});
  std::string verdict, afterWrong, afterRedraw;
  Snapshot(41000, [&] { verdict = h.Screen().Text(19, 51, 8); });
  Snapshot(45000,
           [&] { afterWrong = h.Screen().Text(4, 2, 13) + "|" + h.Screen().Text(19, 17, 2); });
  Snapshot(55000,
           [&] { afterRedraw = h.Screen().Text(4, 2, 13) + "|" + h.Screen().Text(19, 17, 2); });
  EXPECT_NE(Play(tail), -1);
  EXPECT_EQ(verdict, "WRONG   ");
  EXPECT_EQ(afterWrong, "Two plus two?|0 ");
  EXPECT_EQ(afterRedraw, afterWrong);
  EXPECT_EQ(zq::DecodePlayer(h.Dir().Read("PLAYERS.DAT")).questionNumber, "2  ");
}

TEST(GameStart, NoAtTheAnsiQuestionOnTheFirstOfAMonth) {
  hwtest::DoorHarness first({2026, 4, 1, 8, 0, 0, 0});
  const std::string tail = first.WriteDoorSysSetup("JOHN DOE");
  auto& d = first.Dir();
  Install(d);
  d.Write("PLAYERS.DAT",
          zq::EncodePlayer({"JOHN DOE", "9", {"1", "1", "1", "1"}, "50", "03-31-2026"}));
  std::string list = "ZQKWZ1.BLT\r\n 50 ,John Doe\r\n";
  for (int i = 0; i < 9; ++i) list += "0,NO NAME\r\n";
  d.Write("ZQKWZ1.BUL", list);
  first.CallerTypesAt(10000, "n\r");
  first.CallerTypesAt(20000, "N");
  EXPECT_NE(first.Run([&] { zq::GameMain(first.Door(), tail); }), -1);

  EXPECT_FALSE(std::filesystem::exists(d.File("PLAYERS.DAT")));
  EXPECT_NE(d.Read("ZQKWZ.LOG").find("04-01-2026"), std::string::npos);
  // Not played in this session: the listed score stays, the bulletins are dated anew.
  EXPECT_EQ(d.Read("ZQKWZ1.BUL").substr(12, 15), " 50 ,John Doe\r\n");
  EXPECT_NE(d.Read("BLT/ANSI.BLT").find("Last updated on 04-01-2026 at 08:00"), std::string::npos);
  EXPECT_EQ(d.Read("BLT/PLAIN.BLT"), d.Read("ZQKWZ1.BLT"));
}

TEST_F(GameCall, LocalStartSkipsTheLogAndTheAnsiQuestion) {
  std::string banner;
  Snapshot(2000, [&] {
    for (int c = 1; c <= 80; ++c) banner += static_cast<char>(h.Door().local.Cells().At(12, c).ch);
  });
  auto key = [&](int64_t at, const std::string& k) { h.SysopKeyAt(at, k); };
  key(10000, "\r");                   // the opening pause
  key(20000, "E"), key(20000, "\r");  // the menu
  key(30000, "N");                    // no list at the exit
  EXPECT_NE(Play("LOCAL"), -1);
  EXPECT_EQ(banner.find("Initializing Mirrorvault"), 27u) << banner;  // column (80 - 24) / 2
  EXPECT_FALSE(std::filesystem::exists(h.Dir().File("ZQKWZ.LOG")));
  EXPECT_TRUE(std::filesystem::exists(h.Dir().File("ZQKWZ1.BUL")));
}

TEST_F(GameCall, EmptyQuestionFileEndsTheRoundWithAMessage) {
  h.Dir().Write("ZQ.DAT", "");
  Script({"Y\r", "\r", "1\r", "\r", "E\r", "N"});
  std::string message;
  Snapshot(35000, [&] { message = h.Screen().Row(12); });
  EXPECT_NE(Play(tail), -1);
  EXPECT_NE(message.find("No questions are installed. Please tell the sysop."), std::string::npos);
  EXPECT_EQ(h.Dir().Read("PLAYERS.DAT"), "");  // nothing saved: nothing was played
}

TEST_F(GameCall, NoQuestionOneEndsTheRoundAndKeepsThePoints) {
  h.Dir().Write("ZQ.DAT", zq::EncodeQuestion({"5", "Five?", {"a", "b", "c", "d"}, "C"}));
  h.Dir().Write("PLAYERS.DAT",
                zq::EncodePlayer({"JOHN DOE", "5", {"1", "1", "1", "1"}, "40", "03-20-2026"}));
  Script({"Y\r", "\r", "1\r", "c\r", "\r", "E\r", "N"});
  std::string question, message;
  Snapshot(35000, [&] { question = h.Screen().Text(4, 2, 5); });
  Snapshot(45000, [&] { message = h.Screen().Row(12); });
  EXPECT_NE(Play(tail), -1);
  EXPECT_EQ(question, "Five?");
  EXPECT_NE(message.find("No questions are installed. Please tell the sysop."), std::string::npos);
  EXPECT_EQ(h.Dir().Read("PLAYERS.DAT"),
            zq::EncodePlayer({"JOHN DOE", "0", {"1", "1", "1", "1"}, "50", "03-21-2026"}));
}

TEST_F(GameCall, MissingSysopCfgIsReportedBeforeTheLog) {
  std::filesystem::remove(h.Dir().File("SYSOP.CFG"));
  EXPECT_NE(Play(tail), -1);
  EXPECT_FALSE(h.Dir().Read("HATCHW.ERR").empty());
  EXPECT_FALSE(std::filesystem::exists(h.Dir().File("ZQKWZ.LOG")));
}

TEST_F(GameCall, ArrowSplitRightAfterEscIsDroppedWhole) {
  Script({"Y\r", "\r"});
  h.CallerTypesAt(30000, "\x1b");
  h.CallerTypesAt(30050, "[A");
  h.CallerTypesAt(31000, "1\r");
  h.CallerTypesAt(40000, "E\r");
  h.CallerTypesAt(50000, "N");
  std::string prompt, question;
  Snapshot(30900, [&] { prompt = h.Screen().Row(22); });
  Snapshot(35000, [&] { question = h.Screen().Text(4, 2, 18); });
  EXPECT_NE(Play(tail), -1);
  EXPECT_EQ(prompt.find('['), std::string::npos) << prompt;
  EXPECT_EQ(question, "Capital of France?");
}

TEST_F(GameCall, TheEnterBehindYAtTheTopTenOfferIsPartOfTheAnswer) {
  for (const std::string& enter :
       {std::string("\r"), std::string("\r\n"), std::string("\r\0", 2)}) {
    SCOPED_TRACE(testing::PrintToString(enter));
    hwtest::DoorHarness call;
    const std::string cfg = call.WriteDoorSysSetup("JOHN DOE");
    Install(call.Dir());
    call.CallerTypesAt(10000, "Y\r");
    call.CallerTypesAt(20000, "\r");
    call.CallerTypesAt(30000, "E\r");  // the offer comes after the two closing screens
    call.CallerTypesAt(40000, "Y" + enter);
    call.CallerTypesAt(50000, "\r");
    std::string shown;
    call.Clock().At(45000, [&] { shown = call.Screen().Row(1); });
    EXPECT_NE(call.Run([&] { zq::GameMain(call.Door(), cfg); }), -1);
    EXPECT_GE(call.Clock().ElapsedMs(), 50000) << "the list went by without its ENTER";
    const std::string bulletin = call.Dir().Read("ZQKWZ1.BLT");
    EXPECT_EQ(shown, bulletin.substr(0, bulletin.find('\r')));
  }
}

TEST_F(GameCall, SilenceThroughRepeatedAnswerPromptsTimesTheCallerOut) {
  Script({"Y\r", "\r", "1\r"});  // the last key at 30 s, then 120-second prompts
  EXPECT_EQ(Play(tail), 0);
  const int64_t end = h.Clock().ElapsedMs();
  EXPECT_GE(end, 30000 + 301000 + 2967);
  EXPECT_LT(end, 30000 + 301000 + 2967 + 1000);
  EXPECT_NE(h.CallerReceived().find("Keyboard timeout after 5.0 minutes . . ."), std::string::npos);
}

TEST(GameWaits, AHangUpDuringAFixedWaitEndsTheCallWithinASecond) {
  const struct {
    const char* name;
    int64_t hangUpMs;
  } cases[] = {{"the ANSI probe", 500}, {"the banner", 11500}, {"the verdict", 40200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hwtest::DoorHarness call;
    const std::string cfg = call.WriteDoorSysSetup("JOHN DOE");
    Install(call.Dir());
    call.CallerTypesAt(10000, "Y\r");
    call.CallerTypesAt(20000, "\r");
    call.CallerTypesAt(30000, "1\r");
    call.CallerTypesAt(40000, "b\r");
    call.HangUpAt(c.hangUpMs);
    EXPECT_EQ(call.Run([&] { zq::GameMain(call.Door(), cfg); }), 0);
    EXPECT_LT(call.Clock().ElapsedMs(), c.hangUpMs + 1000);
    EXPECT_NE(call.LocalRow(10).find("Carrier lost ..."), std::string::npos);
  }
}

}  // namespace
