// The caller input routine: length limits, the answer time limit, what is not
// typing (escape sequences, bytes above 127), word wrap and backspace on both
// screens, and a hang-up while the door waits.
#include "door/input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.hpp"
#include "door/live_call.hpp"

namespace hwtest {
namespace {

class InputTest : public LiveCall {};

// A line of input at row 5, column 1, echoed in light green.
hw::InputOptions LineAt5(int16_t maxLength = 0, int16_t returnAtMax = 0) {
  return {.maxLength = maxLength,
          .timeoutSeconds = 0,
          .echoFg = 10,
          .echoBg = 0,
          .returnAtMax = returnAtMax,
          .prompt = "",
          .promptFg = 11,
          .promptBg = 0,
          .promptRow = 5,
          .promptCol = 1,
          .echo = 1};
}

struct LimitCase {
  const char* name;
  int16_t maxLength, returnAtMax;
  std::string typed;
  std::string expected;
  size_t bells;
};

TEST_F(InputTest, LengthLimits) {
  const LimitCase cases[] = {
      {"hot key", 1, 1, "a", "a", 0},
      {"full input only rings", 3, 0, "abcd\r", "abc", 1},
      {"return at the limit", 2, 1, "abc", "ab", 0},
      {"no limit", 0, 0, "abcdef\r", "abcdef", 0},
      {"negative is no limit", -4, 1, "abcdef\r", "abcdef", 0},
      {"room again after backspace", 3, 0, "abcd\b\bxy\r", "axy", 1},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartCall();
    H().CallerTypesAt(1000, c.typed);
    ASSERT_EQ(Input(LineAt5(c.maxLength, c.returnAtMax)), -1);
    EXPECT_EQ(S().inputText, c.expected);
    EXPECT_EQ(Count(H().CallerReceived(), "\a"), c.bells);
    EXPECT_EQ(H().Screen().Row(5), c.expected);
    // Every normal return ends the line.
    EXPECT_EQ(S().cursorRow, 6);
    EXPECT_EQ(S().cursorColumn, 1);
  }
}

TEST_F(InputTest, AnswerLimitRunsOutWhileTheCallerKeepsTyping) {
  for (const int32_t limit : {120, -120}) {
    SCOPED_TRACE(limit);
    StartCall();
    for (int64_t at = 1000; at < 200000; at += 10000) H().CallerTypesAt(at, "x");
    S().noNewlineOnce = true;
    const int64_t entered = H().Clock().ElapsedMs();
    ASSERT_EQ(Input(AnswerPrompt(limit)), -1);
    EXPECT_EQ(S().inputText, "-1");
    const int64_t waited = H().Clock().ElapsedMs() - entered;
    EXPECT_GE(waited, 121000);
    EXPECT_LT(waited, 122000);
    // A timeout is no normal return: the one-shot flag stays for the next input.
    EXPECT_TRUE(S().noNewlineOnce);
  }
}

TEST_F(InputTest, NoNewlineOnceSkipsOneLineEnd) {
  StartCall();
  S().noNewlineOnce = true;
  H().CallerTypesAt(1000, "ok\r");
  ASSERT_EQ(Input(LineAt5()), -1);
  EXPECT_EQ(S().inputText, "ok");
  EXPECT_FALSE(S().noNewlineOnce);
  EXPECT_EQ(S().cursorRow, 5);
  EXPECT_EQ(H().CallerReceived().find("\r\n"), std::string::npos);
}

struct StreamCase {
  const char* name;
  std::vector<std::string> callerChunks;  // one a second
  std::vector<std::string> sysopKeys;     // one a second, between the chunks
  std::string expected;
};

TEST_F(InputTest, OnlyTypingReachesTheInput) {
  const StreamCase cases[] = {
      {"cursor key", {"a\x1b[Ab\r"}, {}, "ab"},
      {"late cursor-position report", {"a\x1b[12;40Rb\r"}, {}, "ab"},
      {"application-mode function key", {"a\x1bOPb\r"}, {}, "ab"},
      {"sequence split over arrivals", {"a\x1b[", "12;4", "0Rb\r"}, {}, "ab"},
      {"lone ESC", {"a\x1b", "b\r"}, {}, "ab"},
      {"bytes above 127 from the caller", {"a\xe9\x80", "b\r"}, {}, "ab"},
      {"bytes above 127 from the sysop", {"a", "b\r"}, {"\xe9"}, "ab"},
      {"sysop types too", {"a", "c\r"}, {"b"}, "abc"},
      {"DEL takes back like BS", {"abc\x7f\r"}, {}, "ab"},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartCall();
    for (size_t i = 0; i < c.callerChunks.size(); ++i) {
      H().CallerTypesAt(1000 + 1000 * static_cast<int64_t>(i), c.callerChunks[i]);
    }
    for (size_t i = 0; i < c.sysopKeys.size(); ++i) {
      H().SysopKeyAt(1500 + 1000 * static_cast<int64_t>(i), c.sysopKeys[i]);
    }
    ASSERT_EQ(Input(LineAt5()), -1);
    EXPECT_EQ(S().inputText, c.expected);
    EXPECT_EQ(H().Screen().Row(5), c.expected);
    EXPECT_EQ(H().LocalRow(5), c.expected);
  }
}

// A hot key, then an ENTER from one side some time later, then "ok" ENTER from
// the caller: the ENTER of the hot key's own side, soon enough, is part of the
// hot key; any other ENTER ends the next input empty.
TEST_F(InputTest, EnterBehindAHotKeyBelongsToTheSameSide) {
  struct Case {
    const char* name;
    bool sysopKey, sysopEnter;
    int64_t enterAfterMs;
    const char* next;
  } cases[] = {
      {"caller, caller's ENTER", false, false, 100, "ok"},
      {"sysop, sysop's ENTER", true, true, 100, "ok"},
      {"sysop, the ENTER much later", true, true, 2000, ""},
      {"sysop, caller's ENTER", true, false, 100, ""},
      {"caller, sysop's ENTER", false, true, 100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartCall();
    const auto type = [&](bool sysop, int64_t at, const std::string& key) {
      sysop ? H().SysopKeyAt(at, key) : H().CallerTypesAt(at, key);
    };
    type(c.sysopKey, 1000, "y");
    type(c.sysopEnter, 1000 + c.enterAfterMs, "\r");
    H().CallerTypesAt(5000, "ok\r");
    ASSERT_EQ(Input(LineAt5(1, 1)), -1);
    EXPECT_EQ(S().inputText, "y");
    ASSERT_EQ(Input(LineAt5()), -1);
    EXPECT_EQ(S().inputText, c.next);
  }
}

TEST_F(InputTest, EscapeSequencesAreNoActivity) {
  StartCall();
  // Only terminal reports for six minutes: the keyboard timeout still comes.
  for (int64_t at = 1000; at < 360000; at += 20000) H().CallerTypesAt(at, "\x1b[1;1R");
  EXPECT_EQ(Input(LineAt5()), 0);
  EXPECT_NE(H().CallerReceived().find("Keyboard timeout"), std::string::npos);
}

TEST_F(InputTest, WrapsAWordAndBackspacesThroughIt) {
  StartCall();
  const std::string first(70, 'x');
  H().CallerTypesAt(1000, first + " abcdefgh");
  // Half the word is taken back by the caller, half by the sysop.
  H().CallerTypesAt(2000, "\b\b\b\b");
  for (int i = 0; i < 4; ++i) H().SysopKeyAt(3000 + 1000 * i, "\b");
  H().CallerTypesAt(8000, "Z");
  hw::InputOptions opt = LineAt5();
  opt.maxLength = 0;

  // Checked while the input still waits, just before ENTER.
  std::string afterWrap5, afterWrap6, local5, local6;
  H().Clock().At(1900, [&] {
    afterWrap5 = H().Screen().Row(5);
    afterWrap6 = H().Screen().Row(6);
    local5 = H().LocalRow(5);
    local6 = H().LocalRow(6);
  });
  int16_t rowBeforeEnter = 0, colBeforeEnter = 0;
  std::string caller5, caller6, sysop5, sysop6;
  H().Clock().At(8900, [&] {
    rowBeforeEnter = S().cursorRow;
    colBeforeEnter = S().cursorColumn;
    caller5 = H().Screen().Row(5);
    caller6 = H().Screen().Row(6);
    sysop5 = H().LocalRow(5);
    sysop6 = H().LocalRow(6);
  });
  H().CallerTypesAt(9000, "\r");
  ASSERT_EQ(Input(opt), -1);

  EXPECT_EQ(afterWrap5, first);
  EXPECT_EQ(afterWrap6, "abcdefgh");
  EXPECT_EQ(local5, first);
  EXPECT_EQ(local6, "abcdefgh");

  EXPECT_EQ(caller5, first + " Z");
  EXPECT_EQ(caller6, "");
  EXPECT_EQ(sysop5, first + " Z");
  EXPECT_EQ(sysop6, "");
  EXPECT_EQ(rowBeforeEnter, 5);
  EXPECT_EQ(colBeforeEnter, 73);
  EXPECT_EQ(S().inputText, first + " Z");
}

TEST_F(InputTest, WithoutABlankTheLastColumnIsOverwritten) {
  StartCall();
  H().CallerTypesAt(1000, std::string(85, 'y') + "\r");
  ASSERT_EQ(Input(LineAt5()), -1);
  EXPECT_EQ(S().inputText, std::string(85, 'y'));
  EXPECT_EQ(H().Screen().Row(5), std::string(80, 'y'));
  EXPECT_EQ(H().Screen().Row(6), "");
}

TEST_F(InputTest, RefusesInputPastTwentyWrappedLines) {
  StartCall();
  std::string typed;
  while (typed.size() < 30 * 80) typed += "abcd ";
  H().CallerTypesAt(1000, typed + "\r");
  ASSERT_EQ(Input(LineAt5()), -1);
  const std::string& got = S().inputText;
  EXPECT_EQ(typed.compare(0, got.size(), got), 0) << "the input is what was typed, cut short";
  EXPECT_GT(got.size(), 20u * 70u);
  EXPECT_LT(got.size(), 21u * 80u);
  EXPECT_GT(Count(H().CallerReceived(), "\a"), 0u);
}

TEST_F(InputTest, ColourCodesWorkInThePromptButNotInTyping) {
  StartCall();
  hw::InputOptions opt = LineAt5();
  opt.prompt = "Pick @one@: ";
  opt.promptFg = 14;
  H().CallerTypesAt(1000, "@x@\r");
  ASSERT_EQ(Input(opt), -1);
  EXPECT_EQ(S().inputText, "@x@");
  VtermScreen& screen = H().Screen();
  EXPECT_EQ(screen.Row(5), "Pick one: @x@");
  // libvterm gives ANSI palette numbers: bright yellow 11, bright cyan 14,
  // bright green 10.
  EXPECT_EQ(screen.CellAt(5, 1).fg, 11);
  EXPECT_EQ(screen.CellAt(5, 6).fg, 14);
  EXPECT_EQ(screen.CellAt(5, 11).fg, 10);
}

// The sysop's key read in the same pass as the caller's ENTER or hot key.
TEST_F(InputTest, TheSysopsKeyOfAPassThatEndsTheInputIsNotLost) {
  const struct {
    const char* name;
    std::string callerTyped;
    std::string sysopKey;
    int16_t maxLength;
    int exitCode;           // -1: the input returned
    int16_t timeAdjust;     // after the input
    std::string nextInput;  // what the next input (ended by the caller's ENTER) holds
  } cases[] = {
      {"F8 with ENTER", "\r", hw::ExtendedKey(hw::kKeyF8), 0, 0, 0, ""},
      {"F8 with a hot key", "a", hw::ExtendedKey(hw::kKeyF8), 1, 0, 0, ""},
      {"more time with ENTER", "\r", hw::ExtendedKey(hw::kKeyUp), 0, -1, -5, ""},
      {"a character with ENTER", "\r", "x", 0, -1, 0, "x"},
      {"a character with backspace", "\b", "x", 0, -1, 0, "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartCall();
    // Both are waiting when the input's first pass reads them.
    H().CallerTypes(c.callerTyped);
    H().Keys().PushKey(c.sysopKey);
    const int16_t before = S().timeAdjust;
    H().CallerTypesAt(H().Clock().ElapsedMs() + 1000, "\r");
    ASSERT_EQ(Input(LineAt5(c.maxLength, 1)), c.exitCode);
    if (c.exitCode != -1) continue;
    EXPECT_EQ(S().timeAdjust - before, c.timeAdjust);
    if (c.callerTyped == "\r") {
      EXPECT_EQ(S().inputText, "");
      ASSERT_EQ(Input(LineAt5()), -1);
    }
    EXPECT_EQ(S().inputText, c.nextInput);
  }
}

// A caller who keeps sending ENTER (every 2 ms) does not keep the sysop's F8 out.
TEST_F(InputTest, F8EndsACallFloodedWithEnter) {
  StartCall();
  const int64_t start = H().Clock().ElapsedMs();
  for (int64_t at = 0; at < 2000; at += 2) {
    if (at != 1000) H().CallerTypesAt(start + at, "\r");
  }
  // The F8 comes in with one of the ENTERs, as it does on a real line.
  H().Clock().At(start + 1000, [&] {
    H().CallerTypes("\r");
    H().Keys().PushKey(hw::ExtendedKey(hw::kKeyF8));
  });
  int exitCode = -1;
  for (int inputs = 0; inputs < 2000 && exitCode == -1; ++inputs) exitCode = Input(LineAt5());
  EXPECT_EQ(exitCode, 0);
  EXPECT_LT(H().Clock().ElapsedMs() - start, 1100);
}

TEST_F(InputTest, HangUpWhileWaitingEndsTheCallWithTheDropFileWritten) {
  StartCall();
  ASSERT_EQ(DoorSysLine(19), "45");
  H().HangUpAt(125000);
  const int64_t entered = H().Clock().ElapsedMs();
  EXPECT_EQ(Input(AnswerPrompt(0)), 0);
  EXPECT_LT(H().Clock().ElapsedMs() - entered, 126000);
  EXPECT_NE(H().LocalRow(10).find("Carrier lost ..."), std::string::npos);
  EXPECT_EQ(DoorSysLine(19), "43");
}

}  // namespace
}  // namespace hwtest
