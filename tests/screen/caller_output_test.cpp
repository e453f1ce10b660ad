// What an ANSI caller is sent once the door follows its terminal: the bytes of
// a run of texts, step by step. That the screens stay the same cell for cell is
// checked over whole calls through a terminal emulator.
#include "screen/caller_output.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The pair starts with 1, so it clears nothing an earlier colour left set, and going to it from
// another colour needs a separate reset first. kEcho starts with 0 and resets by itself.
constexpr const char* kPrompt = "\x1b[1;33;40m";  // bright yellow
constexpr const char* kEcho = "\x1b[0;36;40m";    // cyan

// When raw is set, rawBytes goes through CallerRawBytes and text is ignored. Otherwise text goes
// through CallerTextBytes and rawBytes is ignored.
struct Step {
  const char* what;
  bool raw;
  hw::CallerText text;
  std::string rawBytes;
  std::string expected;
};

// One terminal state runs through the whole table, so every expected string depends on the steps
// before it, and adding or moving a step changes what later ones must send. For example, "ANSWER>
// " is 8 characters from column 4 and leaves the cursor at 12, which is why the echo at 21,12 goes
// out without a position.
TEST(CallerOutput, LeavesOutWhatWouldChangeNothing) {
  const std::vector<Step> steps = {
      {"nothing known yet: all of it",
       false,
       {21, 4, kPrompt, "ANSWER> ", false},
       "",
       "\x1b[21;4f\x1b[1;33;40mANSWER> "},
      {"the echo where the cursor is: its colour, which resets by itself",
       false,
       {21, 12, kEcho, "a", false},
       "",
       "\x1b[0;36;40ma"},
      {"an echoed key: the key alone", false, {21, 13, kEcho, "b", false}, "", "b"},
      {"same colour elsewhere: the position alone",
       false,
       {5, 1, kEcho, "c", false},
       "",
       "\x1b[5;1fc"},
      {"a bright colour after another: the reset first",
       false,
       {5, 2, kPrompt, "d", false},
       "",
       "\x1b[0m\x1b[1;33;40md"},
      {"a line end: the owed reset goes first", true, {}, "\r\n", "\x1b[0m\r\n"},
      {"after the line end the position is not known",
       false,
       {6, 1, kPrompt, "e", false},
       "",
       "\x1b[6;1f\x1b[1;33;40me"},
      {"into the last column", false, {6, 79, kPrompt, "fg", false}, "", "\x1b[6;79ffg"},
      {"the cursor waits to wrap there: positioned again",
       false,
       {6, 80, kPrompt, "h", false},
       "",
       "\x1b[6;80fh"},
      {"no colour: printed on the defaults",
       false,
       {7, 1, "", "i", false},
       "",
       "\x1b[7;1f\x1b[0mi"},
      {"no colour again: nothing owed", false, {7, 2, "", "j", false}, "", "j"},
      {"text with its own colours", false, {7, 3, "", "\x1b[0;32mk", true}, "", "\x1b[0;32mk"},
      {"the same pair after it is sent again",
       false,
       {7, 4, kEcho, "l", false},
       "",
       "\x1b[0;36;40ml"},
      {"a screen file: reset first, then nothing known", true, {}, "\x1b[2J", "\x1b[0m\x1b[2J"},
      {"after it the pair and position go out again",
       false,
       {7, 5, kEcho, "m", false},
       "",
       "\x1b[7;5f\x1b[0;36;40mm"},
  };
  hw::CallerTerminalState state;
  for (const Step& step : steps) {
    // Only a bare CR LF is passed as a line end. The clear-screen bytes are passed with false, and
    // after them both the position and the colours have to be sent again.
    const std::string got = step.raw
                                ? hw::CallerRawBytes(state, step.rawBytes, step.rawBytes == "\r\n")
                                : hw::CallerTextBytes(state, step.text);
    // A mismatch does not stop the loop, and the state carries on. When several steps fail, start
    // with the first, as the later ones may only follow from it.
    EXPECT_EQ(got, step.expected) << step.what;
  }
}

// BS, blank, BS after an echoed key keeps the cursor and the echo colours, so
// the keys typed after an edit go out alone as before it.
TEST(CallerOutput, AnEraseKeepsTheCursorAndTheColours) {
  struct EraseStep {
    const char* what;
    bool erase;
    hw::CallerText text;
    std::string expected;
  };
  // Two erases take the cursor from column 14 back to 12, so "c" at 12 needs no position. Further
  // down, "z" leaves the cursor at column 2 and the first erase brings it to 1. A second erase
  // there cannot be followed, so "y" is positioned again, while its colours, still known, are not
  // resent.
  const std::vector<EraseStep> steps = {
      {"the prompt", false, {21, 4, kPrompt, "ANSWER> ", false}, "\x1b[21;4f\x1b[1;33;40mANSWER> "},
      {"the first key", false, {21, 12, kEcho, "a", false}, "\x1b[0;36;40ma"},
      {"the second key", false, {21, 13, kEcho, "b", false}, "b"},
      {"an erase: three bytes", true, {}, "\b \b"},
      {"another erase", true, {}, "\b \b"},
      {"a key after the edit: the key alone", false, {21, 12, kEcho, "c", false}, "c"},
      {"and the next", false, {21, 13, kEcho, "d", false}, "d"},
      {"text with its own colours",
       false,
       {7, 3, "", "\x1b[0;32mk", true},
       "\x1b[7;3f\x1b[0m\x1b[0;32mk"},
      {"an erase in colours not known: the reset first", true, {}, "\x1b[0m\b \b"},
      {"the cursor is still known there", false, {7, 3, kEcho, "x", false}, "\x1b[0;36;40mx"},
      {"a key in column 1", false, {8, 1, kEcho, "z", false}, "\x1b[8;1fz"},
      {"an erase into column 1", true, {}, "\b \b"},
      {"an erase at column 1", true, {}, "\b \b"},
      {"the cursor is no longer known", false, {8, 1, kEcho, "y", false}, "\x1b[8;1fy"},
  };
  hw::CallerTerminalState state;
  for (const EraseStep& step : steps) {
    // An erase takes nothing but the state, so the text of an erase step stays empty.
    const std::string got =
        step.erase ? hw::CallerEraseBytes(state) : hw::CallerTextBytes(state, step.text);
    EXPECT_EQ(got, step.expected) << step.what;
  }
}

}  // namespace
