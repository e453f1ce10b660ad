// The sysop's keys while the door waits: time and switches, the local display,
// the chat with its minutes given back, the shell, and the repaint of the
// caller's screen.
#include "door/sysop_keys.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/cell_screen.hpp"
#include "console/keys.hpp"
#include "door/live_call.hpp"
#include "screen/text_output.hpp"
#include "serial/serial.hpp"
#include "support/scoped_env.hpp"

namespace hwtest {
namespace {

// libvterm's ANSI palette numbers for the PC colours used here.
constexpr int kVtRed = 1, kVtGreen = 2, kVtBlue = 4, kVtBrightWhite = 15, kVtBrightYellow = 11;

// The string form is for keys queued on the test clock with SysopKeyAt, which arrive while Input
// waits. Tests that call DispatchSysopKey pass the bare code and need no waiting input.
std::string Key(uint16_t code) { return hw::ExtendedKey(code); }

class SysopKeysTest : public LiveCall {};

TEST_F(SysopKeysTest, UpArrowThreeTimesGivesFifteenMinutes) {
  StartCall();
  ASSERT_EQ(H().LocalText(25, 71, 3), " 45");
  // Each press is worth 5 minutes, so three turn 45 into 60. Time given is held as a negative
  // timeAdjust, here -15.
  for (int i = 0; i < 3; ++i) H().SysopKeyAt(1000 + 100 * i, Key(hw::kKeyUp));
  // The caller's Enter comes after the last arrow key at 1200 ms, so all three presses are handled
  // before Input returns.
  H().CallerTypesAt(2000, "\r");
  ASSERT_EQ(Input(AnswerPrompt()), -1);
  EXPECT_EQ(S().timeAdjust, -15);
  EXPECT_EQ(S().minutesRemaining, 60);
  EXPECT_EQ(H().LocalText(25, 71, 3), " 60");
}

struct SwitchCase {
  uint16_t key;
  // A pointer to member lets one loop read and check three different session switches.
  bool hw::DoorSession::*flag;
  int column;  // of its mark on the key help
};

TEST_F(SysopKeysTest, SwitchKeysShowTheKeyHelpWithTheNewMark) {
  StartCall();
  for (const SwitchCase& c : {SwitchCase{hw::kKeyF3, &hw::DoorSession::printerOn, 12},
                              SwitchCase{hw::kKeyF4, &hw::DoorSession::pageBell, 24},
                              SwitchCase{hw::kKeyF7, &hw::DoorSession::callerAlarm, 47}}) {
    SCOPED_TRACE(c.column);
    const bool before = S().*c.flag;
    hw::DispatchSysopKey(D(), c.key);
    EXPECT_EQ(S().*c.flag, !before);
    EXPECT_EQ(H().LocalText(25, 1, 11), "  F3=Print[");
    // The mark shows the state after the press: a switch that was on must now read N.
    EXPECT_EQ(H().LocalText(25, c.column, 1), before ? "N" : "Y");
    // The second press must undo the first, which also leaves the switch as the next case found
    // it.
    hw::DispatchSysopKey(D(), c.key);
    EXPECT_EQ(S().*c.flag, before);
    EXPECT_EQ(H().LocalText(25, c.column, 1), before ? "Y" : "N");
  }
}

struct FlagCase {
  int16_t kind;
  uint16_t key;
  std::string before, after;
};

// In a PCBoard session Alt-X toggles between blank and X, while Alt-N replaces an X with N
// outright. With DOOR.SYS the flag must stay untouched.
TEST_F(SysopKeysTest, AltNAndAltXMarkOnlyPcboardSessions) {
  StartCall();
  const FlagCase cases[] = {
      {hw::kDropPcboardSys, hw::kKeyAltX, " ", "X"},
      {hw::kDropPcboardSys, hw::kKeyAltX, "X", " "},
      {hw::kDropUsersSys, hw::kKeyAltN, "X", "N"},
      {hw::kDropDoorSys, hw::kKeyAltX, " ", " "},
  };
  for (const FlagCase& c : cases) {
    // Kind and flag are both set afresh for each case, so one call serves them all and no case
    // depends on the one before.
    S().dropFileKind = c.kind;
    S().sysopFlag = c.before;
    hw::DispatchSysopKey(D(), c.key);
    EXPECT_EQ(S().sysopFlag, c.after) << c.kind << " from '" << c.before << "'";
  }
}

TEST_F(SysopKeysTest, F9TwiceLeavesABlankScreenWithTheStatusLine) {
  StartCall();
  hw::DisplayText(D(), "Hello", {.fg = 14, .bg = 0, .row = 3, .col = 10});
  ASSERT_EQ(H().LocalRow(3), "         Hello");

  hw::DispatchSysopKey(D(), hw::kKeyF9);
  EXPECT_FALSE(S().screenDisplay);
  EXPECT_EQ(H().LocalRow(3), "");
  EXPECT_EQ(H().LocalRow(24), "");

  // Turning the display back on redraws the status line but not the text that stood there before,
  // so row 3 stays empty.
  hw::DispatchSysopKey(D(), hw::kKeyF9);
  EXPECT_TRUE(S().screenDisplay);
  EXPECT_EQ(H().LocalRow(3), "");
  EXPECT_NE(H().LocalRow(24).find("JOHN DOE"), std::string::npos);
  // New text shows again.
  hw::DisplayText(D(), "Back", {.fg = 14, .bg = 0, .row = 4, .col = 1});
  EXPECT_EQ(H().LocalRow(4), "Back");
}

struct ChatCase {
  const char* name;
  hw::LocalTime start;
  // Counted on the same clock as the other keys. With 420000 ms, 7 minutes after 14:03, the chat
  // closes at 14:10.
  int64_t sysopEscAtMs;
  std::string opened, closed;
  // Negative, because the minutes are given back. The chat opens 2 s into the call, so the first
  // case lasts only 418 s, yet the full 7 minutes between the two displayed times are expected.
  // The second case needs 23:58 to 00:03 to count as 5, not as a negative span.
  int16_t timeAdjust;
};

TEST_F(SysopKeysTest, ChatGivesItsMinutesBackAndResumesTheInput) {
  const ChatCase cases[] = {
      {"afternoon", {2026, 3, 21, 14, 3, 0, 0}, 420000, "14:03", "14:10", -7},
      {"across midnight", {2026, 3, 21, 23, 58, 0, 0}, 300000, "23:58", "00:03", -5},
  };
  for (const ChatCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartCall(c.start);
    // These two letters are typed before the chat and the c after it. The final abc shows that the
    // half-typed answer survives and that no chat text leaks into it.
    H().CallerTypesAt(1000, "ab");
    H().SysopKeyAt(2000, Key(hw::kKeyF10));
    H().CallerTypesAt(60000, "hello\r");
    H().SysopKeyAt(61000, "h");
    H().SysopKeyAt(62000, "i");
    H().SysopKeyAt(63000, "\r");
    // The caller's ESC is not the sysop's: the chat goes on.
    H().CallerTypesAt(100000, "\x1b");
    H().CallerTypesAt(200000, "x\r");
    H().SysopKeyAt(c.sysopEscAtMs, "\x1b");
    H().CallerTypesAt(c.sysopEscAtMs + 5000, "\r");    // the pause after the chat
    H().CallerTypesAt(c.sysopEscAtMs + 10000, "c\r");  // the interrupted answer
    bool chatSeenActive = false;
    std::string chatRow3, chatRow4;
    // The chat rows have to be captured while the chat is open, since the caller's old screen
    // replaces them afterwards. At 150000 ms both lines are in and the caller's ESC has passed,
    // but the sysop's has not.
    H().Clock().At(150000, [&] {
      chatSeenActive = S().chatActive;
      chatRow3 = H().Screen().Row(3);
      chatRow4 = H().Screen().Row(4);
    });

    ASSERT_EQ(Input(AnswerPrompt(0)), -1);
    EXPECT_TRUE(chatSeenActive);
    EXPECT_FALSE(S().chatActive);
    EXPECT_EQ(S().inputText, "abc");
    EXPECT_EQ(S().timeAdjust, c.timeAdjust);
    const std::string got = H().CallerReceived();
    EXPECT_NE(got.find("Sysop CHAT active at " + c.opened), std::string::npos);
    EXPECT_NE(got.find("Sysop CHAT ended at " + c.closed), std::string::npos);
    EXPECT_EQ(chatRow3, "hello");
    EXPECT_EQ(chatRow4, "hi");
    // The caller's screen is back as it was, with the answer completed.
    EXPECT_EQ(H().Screen().Row(21), "   YOUR ANSWER =====> abc");
    EXPECT_EQ(H().LocalRow(21), "   YOUR ANSWER =====> abc");
  }
}

TEST_F(SysopKeysTest, ShellLeavesTheCallerScreenAndInputAsTheyWere) {
  // This program exits at once, so the shell key returns without anyone having to leave a shell.
  const ScopedEnv shell("SHELL", "/bin/true");
  StartCall();
  hw::DisplayText(D(), "Hello", {.fg = 14, .bg = 1, .row = 3, .col = 10});
  H().CallerTypesAt(1000, "ab");
  H().SysopKeyAt(2000, Key(hw::kKeyF5));
  // This Enter is taken by the return from the shell. Had it reached the answer, the input would
  // have ended as ab.
  H().CallerTypesAt(5000, "\r");
  H().CallerTypesAt(8000, "c\r");
  ASSERT_EQ(Input(AnswerPrompt(0)), -1);

  EXPECT_EQ(S().inputText, "abc");
  const std::string got = H().CallerReceived();
  const size_t away = got.find("Sysop has exited to DOS ...");
  ASSERT_NE(away, std::string::npos);
  // Searching from the first message onward checks the order of the two as well as their presence.
  EXPECT_NE(got.find("I'm back. Thanks for waiting!", away), std::string::npos);

  VtermScreen& screen = H().Screen();
  EXPECT_EQ(screen.Row(3), "         Hello");
  // PC colours and the terminal's palette swap the red and blue bits: PC 14 is bright plus red and
  // green, which is 11 here, and PC 1, blue, is 4.
  EXPECT_EQ(screen.CellAt(3, 10).fg, kVtBrightYellow);
  EXPECT_EQ(screen.CellAt(3, 10).bg, kVtBlue);
  EXPECT_EQ(screen.Row(21), "   YOUR ANSWER =====> abc");
  EXPECT_EQ(H().LocalRow(3), "         Hello");
}

// A line whose carrier the test can take away.
class DroppableLine final : public hw::LineBackend {
 public:
  DroppableLine(std::unique_ptr<hw::LineBackend> inner, const bool& dropped)
      : inner_(std::move(inner)), dropped_(dropped) {}
  int InFd() const override { return inner_->InFd(); }
  int OutFd() const override { return inner_->OutFd(); }
  // The flag is read through the reference at every call, so a test that sets it mid-call loses
  // the carrier at the next check.
  bool CarrierPresent() override { return !dropped_ && inner_->CarrierPresent(); }
  bool Telnet() const override { return inner_->Telnet(); }
  void Restore() override { inner_->Restore(); }
  bool KeepOpenOnRefresh() const override { return inner_->KeepOpenOnRefresh(); }

 private:
  std::unique_ptr<hw::LineBackend> inner_;
  const bool& dropped_;
};

TEST_F(SysopKeysTest, CallerWhoHangsUpDuringTheShellIsLetGoAfterIt) {
  const ScopedEnv shell("SHELL", "/bin/true");
  StartCall();
  bool dropped = false;
  // The line opened by StartCall is closed first, then the same descriptor is opened again inside
  // the wrapper.
  D().serial.Close();
  D().serial.OpenWith(std::make_unique<DroppableLine>(
      hw::MakeFdBackend(H().LineFd(), H().LineFd(), false, true), dropped));
  // The carrier goes once the caller has been told the sysop is away.
  D().stepBoundary = [&, inner = D().stepBoundary](hw::Door& door) {
    for (int row = 1; row <= 23; ++row) {
      // Or-ing keeps the flag set once the message has been seen, even after the screen changes.
      dropped |= H().LocalRow(row).find("Sysop has exited to DOS") != std::string::npos;
    }
    // The earlier hook was copied into inner before the assignment, so it still runs at each step
    // and the new hook does not call itself.
    if (inner) inner(door);
  };
  H().SysopKeyAt(1000, Key(hw::kKeyF5));
  // Input gives 0 when the call has ended, against -1 for a completed answer.
  EXPECT_EQ(Input(AnswerPrompt(0)), 0);
  EXPECT_TRUE(dropped);
  EXPECT_EQ(H().CallerReceived().find("I'm back"), std::string::npos);
  EXPECT_NE(H().LocalRow(10).find("Carrier lost ..."), std::string::npos);
}

TEST_F(SysopKeysTest, RepaintRebuildsBothScreensFromTheCopy) {
  StartCall();
  hw::CellScreen& cells = D().local.Cells();
  for (int row = 1; row <= 23; ++row) {
    // Filling every cell gives the whole area a known content, so a skipped or shifted cell shows
    // up in the comparison.
    for (int col = 1; col <= 80; ++col) cells.WriteCell(row, col, '.', hw::MakeAttr(7, 0));
  }
  cells.WriteCell(1, 1, 'A', hw::MakeAttr(4, 1));
  // Two blinking neighbours followed by a steady dot check that blink carries over from one cell
  // to the next and is then switched off.
  cells.WriteCell(1, 2, 'B', hw::MakeAttr(15, 0, true));
  cells.WriteCell(1, 3, 'C', hw::MakeAttr(15, 0, true));
  cells.WriteCell(12, 40, 'M', hw::MakeAttr(2, 0));
  // This is the last column of the last copied row, where a stray wrap or scroll would displace
  // the picture.
  cells.WriteCell(23, 80, 'Z', hw::MakeAttr(2, 0));
  const hw::ScreenCopy copy = cells.Copy();

  hw::RepaintScreen(D(), copy);

  VtermScreen& screen = H().Screen();
  EXPECT_EQ(screen.Row(1), "ABC" + std::string(77, '.'));
  EXPECT_EQ(screen.CellAt(1, 1).fg, kVtRed);
  EXPECT_EQ(screen.CellAt(1, 1).bg, kVtBlue);
  EXPECT_TRUE(screen.CellAt(1, 2).blink);
  EXPECT_TRUE(screen.CellAt(1, 3).blink);
  EXPECT_EQ(screen.CellAt(1, 3).fg, kVtBrightWhite);
  EXPECT_FALSE(screen.CellAt(1, 4).blink);
  EXPECT_EQ(screen.CellAt(12, 40).text, "M");
  EXPECT_EQ(screen.CellAt(12, 40).fg, kVtGreen);
  EXPECT_EQ(screen.CellAt(23, 80).text, "Z");
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // The copy is row by row, 80 cells each, counted from 0: row 12, column 40 is entry 11 * 80
      // + 39 = 919. The low byte is the character, the high byte its attribute.
      const hw::Cell want{static_cast<uint8_t>(copy[(row - 1) * 80 + col - 1] & 0xFF),
                          static_cast<uint8_t>(copy[(row - 1) * 80 + col - 1] >> 8)};
      ASSERT_EQ(cells.At(row, col), want) << row << "," << col;
    }
  }
}

}  // namespace
}  // namespace hwtest
