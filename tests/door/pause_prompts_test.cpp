// The pause prompts and the top-ten offer, as the caller sees them.
#include "door/pause_prompts.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "door/live_call.hpp"
#include "platform/errors.hpp"
#include "screen/local_video.hpp"
#include "screen/text_output.hpp"

namespace hwtest {
namespace {

class PausePromptsTest : public LiveCall {
 protected:
  // Runs body as part of the call; what the caller's screen row showed at
  // `atMs` goes into seen.
  int RunWhileWatching(int64_t atMs, int row, std::string& seen,
                       const std::function<void()>& body) {
    H().Clock().At(atMs, [&, row] { seen = H().Screen().Row(row); });
    return H().Run(body);
  }
};

struct PressEnterCase {
  const char* name;
  int16_t row, col;            // the cursor before the pause
  int16_t afterRow, afterCol;  // and after it
};

TEST_F(PausePromptsTest, PressEnterForAnAnsiCallerPutsTheCursorBack) {
  for (const PressEnterCase& c : {PressEnterCase{"mid-screen", 10, 5, 10, 5},
                                  // The line on row 23 is ended first.
                                  PressEnterCase{"on the prompt row", 23, 7, 23, 1}}) {
    SCOPED_TRACE(c.name);
    StartCall();
    hw::DisplayText(D(), "last line", {.fg = 7, .row = c.row, .col = 1});
    S().cursorColumn = c.col;
    H().CallerTypesAt(1000, "typed, not shown\r");
    std::string prompt;
    ASSERT_EQ(RunWhileWatching(500, 23, prompt, [&] { hw::PressEnter(D()); }), -1);
    EXPECT_EQ(prompt, std::string(25, ' ') + " Press (ENTER) to Continue");
    EXPECT_EQ(S().cursorRow, c.afterRow);
    EXPECT_EQ(S().cursorColumn, c.afterCol);
    VtermScreen& screen = H().Screen();
    EXPECT_EQ(screen.Row(23), "");
    // A line on row 23 moved up out of the prompt's way instead of being wiped.
    bool stillShown = false;
    for (int row = 1; row <= 22; ++row) stillShown |= screen.Row(row) == "last line";
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(H().CallerReceived().find("typed"), std::string::npos);
  }
}

TEST_F(PausePromptsTest, PlainCallerGetsTheBlankPaddedPrompts) {
  StartCall({2026, 3, 21, 14, 3, 0, 0}, 45, false);
  H().CallerTypesAt(1000, "\r");
  H().CallerTypesAt(2000, "x");
  ASSERT_EQ(H().Run([&] {
    hw::PressEnter(D());
    hw::ContinueOrExit(D());
  }),
            -1);
  const std::string got = H().CallerReceived();
  EXPECT_NE(got.find("\r\n" + std::string(27, ' ') + " Press (ENTER) to Continue "),
            std::string::npos);
  EXPECT_NE(got.find(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit\r\n"),
            std::string::npos);
  EXPECT_EQ(S().inputText, "x");
}

class TopTenTest : public PausePromptsTest {
 protected:
  void WriteBulletin() {
    H().Dir().Write("ZQKWZ1.BUL", "ZQKWZ1.BLT\r\nZQKWZ1G.BLT\r\n");
    std::string bulletin;
    for (int i = 1; i <= 16; ++i) bulletin += "Bulletin line " + std::to_string(i) + "\r\n";
    H().Dir().Write("ZQKWZ1.BLT", bulletin);
  }
};

TEST_F(TopTenTest, ShowsTheFirstFourteenLinesInTheirColours) {
  struct Case {
    const char* name;
    std::string ask, answer;
  } cases[] = {{"offered, ENTER", "Y", "\r"}, {"offered, y", "y", "y"}, {"shown at once", "N", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartCall();
    WriteBulletin();
    if (!c.answer.empty()) H().CallerTypesAt(1000, c.answer);
    std::string firstRow;
    H().Clock().At(1500, [&] { firstRow = H().Screen().Row(1); });
    H().CallerTypesAt(2000, "\r");
    ASSERT_EQ(H().Run([&] { hw::AskTopTen(D(), c.ask); }), -1);
    EXPECT_EQ(firstRow, "Bulletin line 1");
    VtermScreen& screen = H().Screen();
    EXPECT_EQ(screen.Row(14), "Bulletin line 14");
    EXPECT_EQ(screen.Row(15), "");
    // libvterm's ANSI numbers: PC 15 -> 15, 10 -> 10, 14 -> 11, 12 -> 9, 11 -> 14.
    const int colours[] = {15, 10, 11, 9, 14, 14, 14, 14, 14, 14, 14, 14, 14, 11};
    for (int row = 1; row <= 14; ++row)
      EXPECT_EQ(screen.CellAt(row, 1).fg, colours[row - 1]) << row;
    EXPECT_EQ(S().bulletinFileName, "ZQKWZ1.BLT");
  }
}

// Only the lines the list needs are read: a data file and a bulletin with an
// 8 GiB tail of NULs (sparse, as a broken copy may leave them, no line end in
// it) show the list, where reading on would hold gigabytes or fail on a line
// too long.
TEST_F(TopTenTest, OnlyTheLinesShownAreRead) {
  StartCall();
  WriteBulletin();
  for (const char* name : {"ZQKWZ1.BUL", "ZQKWZ1.BLT"}) {
    ASSERT_EQ(truncate(H().Dir().File(name).c_str(), off_t{8} << 30), 0) << name;
  }
  H().CallerTypesAt(1000, "\r");
  ASSERT_EQ(H().Run([&] { hw::AskTopTen(D(), "N"); }), -1);
  EXPECT_EQ(H().Screen().Row(14), "Bulletin line 14");
  EXPECT_EQ(S().bulletinFileName, "ZQKWZ1.BLT");
}

TEST_F(TopTenTest, NoLeavesTheFilesAlone) {
  StartCall();
  WriteBulletin();
  H().Dir().Write("ZQKWZ1.BUL", "x");  // would be found damaged and removed if read
  H().CallerTypesAt(1000, "n");
  ASSERT_EQ(H().Run([&] { hw::AskTopTen(D(), "Y"); }), -1);
  EXPECT_EQ(H().Dir().Read("ZQKWZ1.BUL"), "x");
  EXPECT_EQ(H().CallerReceived().find("Bulletin line"), std::string::npos);
}

TEST_F(TopTenTest, DamagedDataFileIsRemovedAndTheCallerTold) {
  StartCall();
  H().Dir().Write("ZQKWZ1.BUL", "short");
  H().CallerTypesAt(1000, "\r");
  ASSERT_EQ(H().Run([&] { hw::AskTopTen(D(), "N"); }), -1);
  EXPECT_FALSE(hw::FileExists("ZQKWZ1.BUL"));
  EXPECT_NE(H().CallerReceived().find("Sorry, couldn't find the Top Ten List!\a"),
            std::string::npos);
}

TEST_F(TopTenTest, MissingBulletinIsARunTimeError) {
  StartCall();
  H().Dir().Write("ZQKWZ1.BUL", "NOSUCH.BLT\r\nNOSUCHG.BLT\r\n");
  try {
    hw::AskTopTen(D(), "N");
    FAIL() << "no error";
  } catch (const hw::RuntimeError& e) {
    EXPECT_EQ(e.number, hw::kErrFileNotFound);
  }
}

}  // namespace
}  // namespace hwtest
