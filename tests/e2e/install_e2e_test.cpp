// The installed program: `cmake --install` into a temporary prefix gives the
// binaries, the sample installation, the man pages and the licence; a copy of
// the sample plays; `cpack -G DEB` packs the same files. --help and --version
// answer and leave nothing behind. (The package is only listed here, never
// installed: that would change the machine running the suite.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/game_main.hpp"
#include "support/temp_dir.hpp"
#include "support/tmux_session.hpp"

namespace hwtest {
namespace {

namespace fs = std::filesystem;

const std::string kBuild = ZQ_BINARY_DIR;

bool OnPath(const std::string& program) {
  int status = -1;
  RunProgram({"sh", "-c", "command -v " + program}, &status);
  return status == 0;
}

// The files of an installation, relative to its prefix.
const std::vector<std::string> kInstalled = {
    "bin/zqtrivia",
    "bin/zqtool",
    "share/man/man6/zqtrivia.6.gz",
    "share/man/man1/zqtool.1.gz",
    "share/doc/zqtrivia/copyright",
    "share/doc/zqtrivia/hosts/telnet.md",
    "share/doc/zqtrivia/hosts/zqtrivia-telnet",
    "share/zqtrivia/ZQ.DAT",
    "share/zqtrivia/0001.DAT",
    "share/zqtrivia/0002.DAT",
    "share/zqtrivia/0005.DAT",
    "share/zqtrivia/0006.DAT",
    "share/zqtrivia/0009.DAT",
    "share/zqtrivia/HELP.DAT",
    "share/zqtrivia/SYSOP.CFG",
    "share/zqtrivia/questions.txt",
    "share/zqtrivia/zqtrivia.cfg",
    "share/zqtrivia/DOOR.SYS",
    "share/zqtrivia/bulletins/README.txt",
};

class InstallE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    const std::string out =
        RunProgram({"cmake", "--install", kBuild, "--prefix", prefix_.Path()}, &status);
    ASSERT_EQ(status, 0) << out;
  }
  TempDir prefix_{false};
};

TEST_F(InstallE2e, PutsEveryFileInPlaceAndTheManPagesRender) {
  for (const std::string& file : kInstalled) {
    EXPECT_TRUE(fs::is_regular_file(prefix_.File(file))) << file;
  }
  EXPECT_EQ(access(prefix_.File("bin/zqtrivia").c_str(), X_OK), 0);
  EXPECT_NE(prefix_.Read("share/doc/zqtrivia/copyright")
                .find("Copyright (c) 2026 the ZQ Trivia developers"),
            std::string::npos);
  if (!OnPath("man")) GTEST_SKIP() << "man is not installed";
  for (const auto& [page, title] : {std::pair{"share/man/man6/zqtrivia.6.gz", "ZQTRIVIA(6)"},
                                    std::pair{"share/man/man1/zqtool.1.gz", "ZQTOOL(1)"}}) {
    int status = -1;
    // Warnings from groff go to standard error: taken into the text to be seen.
    const std::string text = RunProgram(
        {"sh", "-c", "MANWIDTH=80 man -l " + ShellQuote(prefix_.File(page)) + " 2>&1"}, &status);
    EXPECT_EQ(status, 0) << page;
    EXPECT_EQ(text.rfind(title, 0), 0u) << text;
    EXPECT_NE(text.find("SYNOPSIS"), std::string::npos) << text;
    EXPECT_EQ(text.find("warning"), std::string::npos) << text;
  }
}

TEST_F(InstallE2e, ACopyOfTheSampleInstallationPlays) {
  HW_SKIP_WITHOUT_TMUX();
  TempDir game(false);
  fs::copy(prefix_.File("share/zqtrivia"), game.Path(), fs::copy_options::recursive);
  TmuxSession console({.command = {prefix_.File("bin/zqtrivia"), "LOCAL"}, .workDir = game.Path()});
  ASSERT_TRUE(console.Started());
  ASSERT_TRUE(console.WaitForText(23, "Press (ENTER) to Continue"));
  console.SendKeys({"Enter"});
  ASSERT_TRUE(console.WaitForText(4, "Welcome To Gloam-Strider Trivia"));
  console.SendKeys({"1", "Enter"});
  ASSERT_TRUE(console.WaitForText(21, "YOUR ANSWER =====>"));
  console.SendKeys({"E", "Enter"});
  ASSERT_TRUE(console.WaitForText("Would you like to see the Top Ten List?"));
  console.SendKeys({"N"});
  EXPECT_EQ(console.WaitForExit(), 0);
  EXPECT_TRUE(fs::exists(game.File("PLAYERS.DAT")));
}

TEST_F(InstallE2e, DebianPackageHoldsTheInstalledFilesAtTheSameVersion) {
  if (!OnPath("cpack") || !OnPath("dpkg-deb") || !OnPath("dpkg-shlibdeps")) {
    GTEST_SKIP() << "cpack, dpkg-deb or dpkg-shlibdeps is not installed";
  }
  TempDir out(false);
  int status = -1;
  const std::string log = RunProgram(
      {"cpack", "-G", "DEB", "--config", kBuild + "/CPackConfig.cmake", "-B", out.Path()}, &status);
  ASSERT_EQ(status, 0) << log;
  std::string found;
  for (const auto& entry : fs::directory_iterator(out.Path())) {
    if (entry.path().extension() == ".deb") found = entry.path();
  }
  ASSERT_FALSE(found.empty()) << log;
  EXPECT_EQ(RunProgram({"dpkg-deb", "-f", found, "Version"}),
            std::string(zq::kVersionNumber) + "\n");
  EXPECT_NE(RunProgram({"dpkg-deb", "-f", found, "Depends"}).find("libncursesw6"),
            std::string::npos);
  // The project's own name; no invented mail address or web site.
  EXPECT_EQ(RunProgram({"dpkg-deb", "-f", found, "Maintainer", "Homepage"}),
            "Maintainer: the ZQ Trivia developers\n");
  const std::string listing = RunProgram({"dpkg-deb", "-c", found});
  for (const std::string& file : kInstalled) {
    EXPECT_NE(listing.find("./usr/" + file + "\n"), std::string::npos) << file << "\n" << listing;
  }
}

// Both answer on standard output in the sysop's terminal, exit 0, and neither
// starts the door: no banner, no HATCHW.ERR.
TEST_F(InstallE2e, HelpAndVersionAnswerAndLeaveNothingBehind) {
  HW_SKIP_WITHOUT_TMUX();
  const std::vector<std::pair<std::string, std::string>> answers = {
      {"--help", "usage: zqtrivia CONFIG"},
      {"--version", std::string("zqtrivia ") + zq::kVersionNumber}};
  for (const auto& [option, expected] : answers) {
    SCOPED_TRACE(option);
    TempDir dir(false);
    TmuxSession console({.command = {prefix_.File("bin/zqtrivia"), option}, .workDir = dir.Path()});
    ASSERT_TRUE(console.Started());
    EXPECT_EQ(console.WaitForExit(), 0);
    const std::string pane = console.Capture();
    EXPECT_NE(pane.find(expected), std::string::npos) << pane;
    EXPECT_EQ(pane.find("ERROR"), std::string::npos) << pane;
    EXPECT_TRUE(fs::is_empty(dir.Path()));
  }
}

}  // namespace
}  // namespace hwtest
