// A whole call on the sample installation: its screens drawn by the real game
// with the game's own texts over them, as the caller's terminal shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/game_main.hpp"
#include "platform/files.hpp"
#include "run_tool.hpp"
#include "support/door_harness.hpp"

namespace {

namespace fs = std::filesystem;

// The sample folder copied into the call's folder, with ZQ.DAT compiled by the
// tool as the sysop would.
void InstallSample(hwtest::TempDir& dir) {
  fs::copy(tooltest::SamplePath(""), dir.Path(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const auto run = tooltest::RunTool({"compile", "questions.txt", "ZQ.DAT"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
}

std::string Screen(hwtest::VtermScreen& v) {
  std::string all;
  for (int r = 1; r <= 24; ++r) all += v.Row(r) + "\n";
  return all;
}

TEST(SampleCall, ScreensAndGameTextsShareTheScreen) {
  hwtest::DoorHarness h;
  InstallSample(h.Dir());

  int looked = 0;
  int at = 10000;
  for (const char* keys : {"Y\r", "\r", "1\r", "H\r", "\r", "E\r", "N"}) {
    h.CallerTypesAt(at, keys);
    at += 10000;
  }
  h.Clock().At(17000, [&] {
    ++looked;  // the opening screen above the pause
    auto& v = h.Screen();
    EXPECT_EQ(v.Text(1, 1, 1), "╔") << Screen(v);
    EXPECT_NE(v.Row(3).find("██"), std::string::npos) << Screen(v);
    EXPECT_EQ(v.Text(22, 1, 1), "╚") << Screen(v);
    EXPECT_NE(v.Row(23).find("Press (ENTER) to Continue"), std::string::npos) << Screen(v);
  });
  h.Clock().At(25000, [&] {
    ++looked;  // the main menu
    auto& v = h.Screen();
    EXPECT_EQ(v.Text(4, 6, 1), "║") << Screen(v);
    EXPECT_EQ(v.Text(4, 12, 31), "Welcome To Gloam-Strider Trivia") << Screen(v);
    EXPECT_EQ(v.Text(4, 59, 11), "Version 1.0") << Screen(v);
    EXPECT_EQ(v.Text(7, 10, 27), "■  1 = Gloam-strider Trivia") << Screen(v);
    EXPECT_EQ(v.Text(11, 13, 8), "H = HELP") << Screen(v);
    EXPECT_EQ(v.Text(15, 13, 8), "E = Exit") << Screen(v);
    EXPECT_EQ(v.Text(22, 30, 12), "Your choice:") << Screen(v);
  });
  h.Clock().At(35000, [&] {
    ++looked;  // the first question in its frame
    auto& v = h.Screen();
    EXPECT_EQ(v.Text(1, 1, 1), "╔") << Screen(v);
    EXPECT_EQ(v.Row(4), " Which country is both in Europe and in Asia and has Istanbul?")
        << Screen(v);
    EXPECT_EQ(v.Text(8, 3, 10), "│  A. Gree") << Screen(v);
    EXPECT_EQ(v.Text(11, 6, 8), "D. Cypru") << Screen(v);
    EXPECT_EQ(v.Text(8, 38, 1), "│") << Screen(v);
    EXPECT_EQ(v.Text(19, 1, 14), "║   Your Score") << Screen(v);
    EXPECT_EQ(v.Text(19, 79, 1), "║") << Screen(v);
    EXPECT_EQ(v.Text(19, 42, 7), "STATUS:") << Screen(v);
    EXPECT_EQ(v.Text(20, 1, 14), "╚═══ No. 1   ═") << Screen(v);
    EXPECT_EQ(v.Text(21, 4, 19), "YOUR ANSWER =====> ") << Screen(v);
  });
  h.Clock().At(45000, [&] {
    ++looked;  // the help, from the round
    auto& v = h.Screen();
    EXPECT_NE(v.Row(1).find("HOW TO PLAY ZQ TRIVIA"), std::string::npos) << Screen(v);
    EXPECT_NE(v.Row(7).find("A, B, C, D"), std::string::npos) << Screen(v);
    EXPECT_NE(v.Row(23).find("Press (ENTER) to Continue"), std::string::npos) << Screen(v);
  });

  EXPECT_NE(h.Run([&] { zq::GameMain(h.Door(), "zqtrivia.cfg"); }), -1);
  EXPECT_EQ(looked, 4) << "the call ended early";

  // The exit copied both bulletins to where SYSOP.CFG sends them, and the
  // demonstration caller's drop file was written back.
  EXPECT_TRUE(fs::exists("bulletins/ZQTOPG.ANS"));
  EXPECT_TRUE(fs::exists("bulletins/ZQTOP.ASC"));
  EXPECT_EQ(hw::ReadTextLines("DOOR.SYS").at(9), "SAMMY SAMPLER");
}

}  // namespace
