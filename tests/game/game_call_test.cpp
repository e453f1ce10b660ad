// Whole calls of the game in-process: the caller on a pty seen through libvterm,
// the fake clock moved by the door's own waits.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "bulletin/top_ten.hpp"
#include "game/game_main.hpp"
#include "game/player_record.hpp"
#include "game/question_record.hpp"
#include "game/round.hpp"
#include "platform/numbers.hpp"
#include "platform/system_log.hpp"
#include "support/door_harness.hpp"
#include "support/scoped_env.hpp"
#include "web/web_folder.hpp"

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
    std::string question, verdict, score, number, typed;
  };
  std::map<int64_t, Look> seen;
  for (int64_t at : {45000, 51000, 55000, 105000}) {
    Snapshot(at, [&, at] {
      auto& v = h.Screen();
      seen[at] = {v.Text(4, 2, 18), v.Text(19, 51, 8), v.Text(19, 17, 2), v.Text(20, 10, 3),
                  v.Text(21, 23, 3) + "|" + h.LocalText(21, 23, 3)};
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
  // The refused "BB" is taken off the prompt row on both screens.
  EXPECT_EQ(seen[45000].typed, "   |   ");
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
  // "2" is refused and the menu stays as it was drawn, the prompt row blank again.
  EXPECT_EQ(rows[35000][21], "");
  // The help screen file, as the sysop sees it (the console homes the cursor on a clear).
  EXPECT_EQ(helpTop, "HELP TEXT");
}

// The same menu reaches a UTF-8 terminal and a CP437 one as the same characters:
// each gets the bytes of its own set, and the screen file on disk stays CP437.
TEST(GameCharset, MenuFramesReachEitherTerminalInItsOwnCharacterSet) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8 terminal" : "CP437 terminal");
    hwtest::DoorHarness call;
    const std::string cfg = call.WriteDoorSysSetup("JOHN DOE");
    Install(call.Dir());
    call.Dir().Write("0009.DAT", "\xc9\xcd\xbb\r\n\xba\xdb\xba");
    call.Screen().SetUtf8Terminal(utf8);
    int64_t at = 10000;
    for (const char* in : {"Y\r", "\r", "E\r", "N"}) {
      call.CallerTypesAt(at, in);
      at += 10000;
    }
    std::string frame;
    call.Clock().At(25000,
                    [&] { frame = call.Screen().Row(1) + "|" + call.Screen().Text(2, 1, 3); });
    EXPECT_NE(call.Run([&] { zq::GameMain(call.Door(), cfg); }), -1);
    EXPECT_EQ(frame, "╔═╗|║█║");
    const std::string sent = call.CallerReceived();
    EXPECT_EQ(sent.find("\xc9\xcd\xbb") != std::string::npos, !utf8);
    EXPECT_EQ(sent.find("╔═╗") != std::string::npos, utf8);
    EXPECT_EQ(call.Dir().Read("0009.DAT"), "\xc9\xcd\xbb\r\n\xba\xdb\xba");
  }
}

// Every cell of the caller's screen (character, colours, bold, blink) as text.
// A blank shows no foreground colour, so none is recorded for it (an erase
// blanks its cell in the colours in effect).
std::string ScreenCells(hwtest::VtermScreen& v) {
  std::string all;
  for (int r = 1; r <= 24; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const hwtest::VCell cell = v.CellAt(r, c);
      const bool blank = cell.text.empty() || cell.text == " ";
      all += cell.text + (blank ? '.' : char('A' + cell.fg)) + char('A' + cell.bg) +
             (cell.bold ? 'b' : '-') + (cell.blink ? 'k' : '-') + (cell.reverse ? 'r' : '-');
    }
    all += '\n';
  }
  return all + std::to_string(v.CursorRow()) + "," + std::to_string(v.CursorCol());
}

// The sample installation's real screen files (colours, cursor moves, frames).
void InstallSampleScreens(hwtest::TempDir& d) {
  const std::filesystem::path sample = std::filesystem::path(ZQ_SOURCE_DIR) / "sample";
  for (const char* screen :
       {"0001.DAT", "0002.DAT", "0005.DAT", "0006.DAT", "0009.DAT", "HELP.DAT"}) {
    std::filesystem::copy_file(sample / screen, d.File(screen),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

struct RecordedCall {
  std::map<int64_t, std::string> screens;
  std::string sent;
};

// A whole call (help, a round with a wrong and a right answer, the top ten, the
// menu, the exit), the caller's screen recorded around every key.
RecordedCall PlayRecordingScreens(bool trim, bool sampleScreens, bool utf8) {
  RecordedCall run;
  hwtest::DoorHarness call;
  const std::string cfg = call.WriteDoorSysSetup("JOHN DOE");
  Install(call.Dir());
  if (sampleScreens) {
    InstallSampleScreens(call.Dir());
  } else {
    call.Dir().Write("0009.DAT", "\x1b[1;33;44m MENU \x1b[0m\r\n\xc9\xcd\xbb");
  }
  call.Door().trimCallerOutput = trim;
  call.Screen().SetUtf8Terminal(utf8);
  int64_t at = 10000;
  for (const char* in : {"Y\r", "\r", "h\r", "\r", "1\r", "x", "\b", "a\r", "b\r", "V\r", "\r",
                         "\r", "Q\r", "E\r", "N"}) {
    call.CallerTypesAt(at, in);
    for (int64_t look = at - 1000; look < at + 9000; look += 3000) {
      call.Clock().At(look,
                      [&run, &call, look] { run.screens[look] = ScreenCells(call.Screen()); });
    }
    at += 10000;
  }
  EXPECT_NE(call.Run([&] { zq::GameMain(call.Door(), cfg); }), -1);
  run.sent = call.CallerReceived();
  return run;
}

// A whole call with trimmed caller output shows the caller the same screens,
// cell for cell and cursor included, as one sent in full, in fewer bytes: with
// small screen files, and with the sample's own on a CP437 and a UTF-8 terminal.
TEST(GameTrimmedOutput, SameScreensAsTheFullFormInFewerBytes) {
  for (const auto& [sampleScreens, utf8] :
       {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
    SCOPED_TRACE(std::string(sampleScreens ? "sample screens" : "small screens") +
                 (utf8 ? ", UTF-8 terminal" : ", CP437 terminal"));
    const RecordedCall full = PlayRecordingScreens(false, sampleScreens, utf8);
    const RecordedCall trimmed = PlayRecordingScreens(true, sampleScreens, utf8);
    if (sampleScreens) {
      ASSERT_NE(full.sent.find("MAIN MENU"), std::string::npos);
    }
    ASSERT_EQ(full.screens.size(), trimmed.screens.size());
    for (const auto& [at, screen] : full.screens) EXPECT_EQ(trimmed.screens.at(at), screen) << at;
    EXPECT_LT(trimmed.sent.size(), full.sent.size());
    // The terminal goes back to the BBS with its default colours.
    std::string lastColours;
    for (size_t at = trimmed.sent.find("\x1b["); at != std::string::npos;
         at = trimmed.sent.find("\x1b[", at + 1)) {
      const size_t end = trimmed.sent.find_first_of("HfmJK", at);
      if (end != std::string::npos && trimmed.sent[end] == 'm') {
        lastColours = trimmed.sent.substr(at, end + 1 - at);
      }
    }
    EXPECT_EQ(lastColours, "\x1b[0m");
  }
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

// Without a question 1 the sequence cannot start again: the round ends with its
// points kept and question 1 saved, so that once the sysop mends ZQ.DAT the next
// call's round opens on question 1 instead of a blank one.
TEST_F(GameCall, NoQuestionOneEndsTheRoundAndTheNextStartsAtOne) {
  h.Dir().Write("ZQ.DAT", zq::EncodeQuestion({"5", "Five?", {"a", "b", "c", "d"}, "C"}));
  h.Dir().Write("PLAYERS.DAT",
                zq::EncodePlayer({"JOHN DOE", "5", {"1", "1", "1", "1"}, "40", "03-20-2026"}));
  Script({"Y\r", "\r", "1\r", "c\r", "\r", "E\r", "N"});
  std::string question, message;
  Snapshot(35000, [&] { question = h.Screen().Text(4, 2, 5); });
  Snapshot(45000, [&] { message = h.Screen().Row(12); });
  EXPECT_NE(Play(tail), -1);
  EXPECT_EQ(question, "Five?");
  EXPECT_NE(message.find("The questions cannot be asked in order. Please tell the sysop."),
            std::string::npos)
      << message;
  const std::string players = h.Dir().Read("PLAYERS.DAT");
  EXPECT_EQ(players, zq::EncodePlayer({"JOHN DOE", "1", {"1", "1", "1", "1"}, "50", "03-21-2026"}));

  hwtest::DoorHarness next;
  const std::string nextTail = next.WriteDoorSysSetup("JOHN DOE");
  Install(next.Dir());  // the mended ZQ.DAT: questions 1 and 2
  next.Dir().Write("PLAYERS.DAT", players);
  int64_t at = 10000;
  for (const char* in : {"Y\r", "\r", "1\r", "E\r", "N"}) next.CallerTypesAt(at += 10000, in);
  std::string first;
  next.Clock().At(45000, [&] { first = next.Screen().Text(4, 2, 18); });
  EXPECT_NE(next.Run([&] { zq::GameMain(next.Door(), nextTail); }), -1);
  EXPECT_EQ(first, "Capital of France?");
}

// A score stored beyond the 16-bit limit (a hand edit) counts as the limit: the
// round shows 32767, a right answer keeps it there, and the call ends normally
// with the stored score left as it stands, in the file and in the top ten.
TEST_F(GameCall, StoredScoreBeyondTheLimitPlaysOn) {
  h.Dir().Write("PLAYERS.DAT",
                zq::EncodePlayer({"JOHN DOE", "1", {"1", "1", "1", "1"}, "40000", "03-20-2026"}));
  Script({"Y\r", "\r", "1\r", "b\r", "E\r", "N"});
  std::string before, after;
  Snapshot(35000, [&] { before = h.Screen().Text(19, 17, 5); });
  Snapshot(45000, [&] { after = h.Screen().Text(19, 17, 5); });
  EXPECT_NE(Play(tail), -1);
  EXPECT_EQ(before, "32767");
  EXPECT_EQ(after, "32767");
  EXPECT_FALSE(std::filesystem::exists(h.Dir().File("HATCHW.ERR")));
  EXPECT_EQ(zq::DecodePlayer(h.Dir().Read("PLAYERS.DAT")).score, "40000    ");
  EXPECT_NE(h.Dir().Read("ZQKWZ1.BUL").find(" 40000 ,John Doe"), std::string::npos);
}

// The same player on two nodes: this node saves 10 and goes back to the menu,
// the other node then saves 20 and updates the list; when this node leaves
// last, the list keeps the 20 the player's record holds.
TEST_F(GameCall, TheTopTenTakesThePlayersScoreAsTheFileHoldsIt) {
  Script({"Y\r", "\r", "1\r", "b\r", "Q\r", "E\r", "N"});
  Snapshot(55000, [&] {
    zq::TriviaState other;
    other.playerFilePath = "PLAYERS.DAT";
    zq::LoadPlayer(other, "JOHN DOE");
    ASSERT_EQ(hw::Trim(other.scoreText), "10");
    other.scoreText = zq::ScoreAfterRightAnswer(other.scoreText);
    zq::SavePlayer(other, "JOHN DOE", h.Clock().Now());
    hw::DoorSession otherSession = h.Door().session;
    zq::WriteTopTen(otherSession, h.Clock().Now(), hw::TextToInt32(other.scoreText));
  });
  EXPECT_NE(Play(tail), -1);
  EXPECT_EQ(hw::Trim(zq::DecodePlayer(h.Dir().Read("PLAYERS.DAT")).score), "20");
  EXPECT_NE(h.Dir().Read("ZQKWZ1.BUL").find("\r\n 20 ,John Doe\r\n"), std::string::npos)
      << h.Dir().Read("ZQKWZ1.BUL");
}

// Line 1 of the top-ten data file as a Linux path with a dot in a folder name and
// trailing blanks: both bulletins go to that folder under their trimmed names,
// and the call ends normally with the drop file written back.
TEST_F(GameCall, BulletinNameLineWithALinuxPath) {
  const std::string folder = h.Dir().File("bbs.d");
  h.Dir().Write("bbs.d/keep", "");
  std::string list = folder + "/TOP.BLT  \r\n";
  for (int i = 0; i < 10; ++i) list += "0,NO NAME\r\n";
  h.Dir().Write("ZQKWZ1.BUL", list);
  const std::string dropBefore = h.Dir().Read("DOOR.SYS");
  Script({"Y\r", "\r", "1\r", "b\r", "V\r", "\r", "\r", "E\r", "N"});
  EXPECT_EQ(Play(tail), 0);
  EXPECT_FALSE(std::filesystem::exists(h.Dir().File("HATCHW.ERR")));
  EXPECT_NE(h.Dir().Read("bbs.d/TOP.BLT").find(" 1. John Doe"), std::string::npos);
  EXPECT_NE(h.Dir().Read("bbs.d/TOPG.BLT").find(" 1. John Doe"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder + "/TOP.BLT  "));
  EXPECT_EQ(h.Dir().Read("ZQKWZ1.BUL").substr(0, list.find('\r') + 2), folder + "/TOP.BLT  \r\n");
  EXPECT_NE(h.Dir().Read("DOOR.SYS"), dropBefore);
}

// A caller whose name carries ESC, BEL, DEL and a terminal title sequence: the
// log, the bulletins, the list on the caller's screen and the sysop's status line
// show blanks where the control bytes were.
TEST(GameNames, ControlBytesInTheCallersNameAreBlanksForEveryoneElse) {
  hwtest::DoorHarness h;
  const std::string tail = h.WriteDoorSysSetup("EVIL\x1b]0;OWNED\x07\x7fGUY");
  Install(h.Dir());
  int64_t at = 0;
  for (const char* in : {"Y\r", "\r", "1\r", "b\r", "V\r", "\r", "\r", "E\r", "N"}) {
    h.CallerTypesAt(at += 10000, in);
  }
  std::string list, status;
  h.Clock().At(65000, [&] {
    for (int r = 1; r <= 23; ++r) list += h.Screen().Row(r) + "\n";
    status = h.LocalRow(24);
  });
  EXPECT_NE(h.Run([&] { zq::GameMain(h.Door(), tail); }), -1);
  EXPECT_NE(list.find(" 1. Evil ]0;Owned  Guy "), std::string::npos) << list;
  EXPECT_NE(status.find(") EVIL ]0;OWNED  GUY"), std::string::npos) << status;
  EXPECT_NE(h.Dir().Read("ZQKWZ.LOG").find("\r\nEVIL ]0;OWNED  GUY"), std::string::npos);
  for (const char* file : {"ZQKWZ.LOG", "ZQKWZ1.BUL", "ZQKWZ1.BLT", "ZQKWZ1G.BLT"}) {
    EXPECT_EQ(h.Dir().Read(file).find_first_of("\x07\x7f"), std::string::npos) << file;
  }
}

TEST_F(GameCall, MissingSysopCfgIsReportedBeforeTheLog) {
  std::filesystem::remove(h.Dir().File("SYSOP.CFG"));
  EXPECT_NE(Play(tail), -1);
  EXPECT_FALSE(h.Dir().Read("HATCHW.ERR").empty());
  EXPECT_FALSE(std::filesystem::exists(h.Dir().File("ZQKWZ.LOG")));
}

// Lines 3 to 6 are unused: a SYSOP.CFG of the two lines that matter plays, as
// sysops write it; one without line 1 or 2 is reported naming the line.
TEST_F(GameCall, SysopCfgNeedsItsFirstTwoLinesOnly) {
  struct Case {
    const char* name;
    std::string cfg;
    int status;
    std::string named;  // on row 22, in HATCHW.ERR and in CALLS.LOG; empty: the call plays
  };
  const Case cases[] = {
      {"two lines", "BLT\\ANSI.BLT\r\nBLT\\PLAIN.BLT\r\n", 0, ""},
      {"two lines, LF, no last line end", "BLT\\ANSI.BLT\nBLT\\PLAIN.BLT", 0, ""},
      {"one line", "BLT\\ANSI.BLT\r\n", 1,
       "SYSOP.CFG line 2: missing (where the plain top-ten bulletin is copied)"},
      {"empty", "", 1, "SYSOP.CFG line 1: missing (where the ANSI top-ten bulletin is copied)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hwtest::DoorHarness call;
    const std::string cfg = call.WriteDoorSysSetup("JOHN DOE");
    Install(call.Dir());
    call.Dir().Write("SYSOP.CFG", c.cfg);
    call.CallerTypesAt(10000, "Y\r");
    call.CallerTypesAt(20000, "\r");
    call.CallerTypesAt(30000, "E\r");
    call.CallerTypesAt(40000, "N");
    EXPECT_EQ(call.Run([&] { zq::GameMain(call.Door(), cfg); }), c.status);
    const std::string calls = call.Dir().Read("CALLS.LOG");
    if (c.named.empty()) {
      EXPECT_FALSE(std::filesystem::exists(call.Dir().File("HATCHW.ERR")));
      EXPECT_EQ(call.Dir().Read("BLT/PLAIN.BLT"), call.Dir().Read("ZQKWZ1.BLT"));
      EXPECT_EQ(call.Dir().Read("BLT/ANSI.BLT"), call.Dir().Read("ZQKWZ1G.BLT"));
      EXPECT_NE(calls.find("left normally"), std::string::npos) << calls;
    } else {
      EXPECT_EQ(call.LocalRow(22), c.named);
      EXPECT_NE(call.Dir().Read("HATCHW.ERR").find("ERROR #  62  in Line 0  ON "),
                std::string::npos);
      EXPECT_NE(call.Dir().Read("HATCHW.ERR").find("\r\n  " + c.named + "\r\n"), std::string::npos);
      EXPECT_NE(calls.find(c.named), std::string::npos) << calls;
    }
  }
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

// The web folder the sysop named follows the top ten: the page and the JSON
// carry the caller's new place and the board's name.
TEST_F(GameCall, TheWebFolderFollowsTheTopTen) {
  h.Dir().Write("www/keep", "");
  hwtest::ScopedEnv web(zq::kWebDirSetting, h.Dir().File("www"));
  Script({"Y\r", "\r", "1\r", "b\r", "E\r", "N"});
  EXPECT_EQ(Play(tail), 0);
  EXPECT_NE(h.Dir().Read("www/index.html").find("<h1>THE TEST BBS</h1>"), std::string::npos);
  EXPECT_NE(h.Dir().Read("www/index.html").find("John Doe</td><td class=\"score\">10<"),
            std::string::npos);
  EXPECT_NE(h.Dir().Read("www/top10.json").find("\"name\": \"John Doe\",\n      \"score\": 10"),
            std::string::npos)
      << h.Dir().Read("www/top10.json");
}

// A web folder the door cannot write (a path through a plain file stops root
// too) leaves the call as it was: the bulletins, the drop file and the call log
// are written, nothing is said to the caller, and the system log gets one line
// although the list was written twice (V in the round and the exit).
TEST_F(GameCall, AnUnwritableWebFolderCostsOneLogLine) {
  h.Dir().Write("PLAIN", "a file, not a folder\r\n");
  hwtest::ScopedEnv web(zq::kWebDirSetting, h.Dir().File("PLAIN/www"));
  const std::string socketPath = h.Dir().File("log.sock");
  const int sink = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(sink, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  hwtest::ScopedEnv log(hw::kSyslogSocketSetting, socketPath);
  const std::string dropBefore = h.Dir().Read("DOOR.SYS");

  Script({"Y\r", "\r", "1\r", "b\r", "V\r", "\r", "\r", "E\r", "N"});
  EXPECT_EQ(Play(tail), 0);

  EXPECT_FALSE(std::filesystem::exists(h.Dir().File("HATCHW.ERR")));
  EXPECT_NE(h.Dir().Read("ZQKWZ1G.BLT").find(" 1. John Doe"), std::string::npos);
  EXPECT_NE(h.Dir().Read("BLT/PLAIN.BLT").find(" 1. John Doe"), std::string::npos);
  EXPECT_NE(h.Dir().Read("DOOR.SYS"), dropBefore);
  EXPECT_NE(h.Dir().Read("CALLS.LOG").find("| left normally |"), std::string::npos);
  std::vector<std::string> lines;
  char buf[512];
  for (ssize_t n; (n = recv(sink, buf, sizeof buf, 0)) > 0;) lines.emplace_back(buf, n);
  close(sink);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("zqtrivia[" + std::to_string(getpid()) + "]: web folder " +
                          h.Dir().File("PLAIN/www") + " not written: "),
            std::string::npos)
      << lines[0];
}
