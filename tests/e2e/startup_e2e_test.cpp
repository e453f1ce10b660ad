// The real program, started the way a BBS starts it: the sysop's console is a
// tmux pane (read back with capture-pane), the caller is on a pty the test owns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "support/caller_terminal.hpp"
#include "support/door_sys_installation.hpp"
#include "support/temp_dir.hpp"
#include "support/text_lines.hpp"
#include "support/tmux_session.hpp"

namespace hwtest {
namespace {

const std::string kBinary = std::string(ZQ_BINARY_DIR) + "/zqtrivia";

using SysopConsole = TmuxSession;

class StartupE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    HW_SKIP_WITHOUT_TMUX();
    ASSERT_TRUE(std::filesystem::exists(kBinary)) << kBinary;
  }
  TempDir dir_{false};
};

TEST_F(StartupE2e, NoCommandTailShowsTheBannerAndEndsAsARefusedStartUp) {
  // Standard input and output elsewhere, as a BBS that runs the door on a line
  // of its own: the terminal is then surely nobody's line but the sysop's.
  SysopConsole console(
      {.command = {"/bin/sh", "-c", R"(exec "$0" </dev/null >/dev/null 2>&1)", kBinary},
       .workDir = dir_.Path()});
  ASSERT_TRUE(console.Started());
  ASSERT_TRUE(console.WaitForText("No Configuration file has been specified!"));

  const std::vector<std::string> rows = console.Rows();
  for (int row = 1; row <= 25; ++row) {
    const std::string& text = rows[row - 1];
    const size_t first = text.find('#');
    if (row == 8) {
      ASSERT_EQ(first, 19u) << "row 8: " << text;
    }
    if (first == std::string::npos) continue;
    EXPECT_TRUE(row >= 8 && row <= 15) << "row " << row << ": " << text;
    EXPECT_GE(first, 19u) << "row " << row;
    EXPECT_LT(text.find_last_of('#'), 67u) << "row " << row;
  }
  EXPECT_EQ(rows[19].substr(0, 19), std::string(19, ' '));
  EXPECT_EQ(rows[19].substr(19), "No Configuration file has been specified!");
  EXPECT_EQ(console.WaitForExit(), hw::kExitStartupRefused);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("HATCHW.ERR")));
}

TEST_F(StartupE2e, MissingDropFileIsLoggedInHatchwErr) {
  dir_.Write("DOOR.CFG", JoinLines({"DOOR.SYS", "THE TEST BBS", "SAM", "SYSOP"}));
  SysopConsole console({.command = {kBinary, "DOOR.CFG"}, .workDir = dir_.Path()});
  ASSERT_TRUE(console.Started());
  EXPECT_EQ(console.WaitForExit(), hw::kExitErrorReport);
  const std::regex line(
      "Hatchwork: ERROR #  53  in Line 30  ON \\d\\d-\\d\\d-\\d{4} AT \\d\\d:\\d\\d:\\d\\d\r\n"
      "  DOOR.SYS: no such file\r\n");
  EXPECT_TRUE(std::regex_match(dir_.Read("HATCHW.ERR"), line)) << dir_.Read("HATCHW.ERR");
}

TEST_F(StartupE2e, DoorSysCallerGetsTheAnsiTestAndTheSysopSeesTheStatusLine) {
  // The caller's terminal: everything received goes through libvterm, which
  // answers the cursor-position request.
  CallerTerminal caller;
  WriteDoorSysInstallation(dir_);
  SysopConsole console({.command = {kBinary, "DOOR.CFG"},
                        .workDir = dir_.Path(),
                        .env = {"HATCHWORK_COM1=" + caller.SlavePath()}});
  ASSERT_TRUE(console.Started());

  caller.WaitForReceived("Ansi Graphics");
  const std::string received = caller.Received();
  EXPECT_EQ(received.substr(0, 4), "\x1b[6n");
  EXPECT_NE(caller.Row(9).find("This Door game requires Ansi Graphics"), std::string::npos)
      << received;

  ASSERT_TRUE(console.WaitForText("HOME=Help"));
  const std::vector<std::string> rows = console.Rows();
  EXPECT_EQ(rows[23].substr(0, 2), "1 ");
  EXPECT_NE(rows[23].find("(38400) JOHN DOE"), std::string::npos) << rows[23];
  EXPECT_EQ(rows[24].substr(0, 1), "G");
  EXPECT_NE(rows[24].find("Times On="), std::string::npos) << rows[24];

  // The caller hangs up: the door writes DOOR.SYS back and ends with 0.
  caller.HangUp();
  EXPECT_EQ(console.WaitForExit(), 0);
  EXPECT_NE(dir_.Read("DOOR.SYS").find("\r\n03-20-26\r\n"), std::string::npos);
}

// The sysop's own interrupt keys end the program as they always did.
TEST_F(StartupE2e, InterruptSignalEndsTheCallAndGivesTheConsoleBack) {
  dir_.Write("SYSOP.CFG", JoinLines({"ANSI.BLT", "PLAIN.BLT", "", "", "", ""}));
  SysopConsole console({.command = {kBinary, "LOCAL"}, .workDir = dir_.Path()});
  ASSERT_TRUE(console.Started());
  ASSERT_TRUE(console.WaitForText("Stand By"));
  ASSERT_EQ(kill(console.ProgramPid(), SIGINT), 0);
  EXPECT_EQ(console.WaitForExit(), 128 + SIGINT);
  // The console left the door's screen: the terminal's own screen is back, with
  // the door's last screen printed on it as a DOS console would leave it.
  EXPECT_EQ(console.Tmux({"display-message", "-p", "#{alternate_on}"}), "0\n");
  EXPECT_TRUE(console.WaitForText("Stand By"));
}

// A BBS ending the door (SIGTERM, or SIGHUP) at the game's menu: the call ends
// as when the caller hangs up, DOOR.SYS written back and exit status 0.
TEST_F(StartupE2e, BbsEndingTheDoorGetsTheDropFileBack) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir(false);
    std::filesystem::copy(std::string(ZQ_SOURCE_DIR) + "/sample", dir.Path(),
                          std::filesystem::copy_options::recursive);
    WriteDoorSysInstallation(dir);
    CallerTerminal caller;
    SysopConsole console({.command = {kBinary, "DOOR.CFG"},
                          .workDir = dir.Path(),
                          .env = {"HATCHWORK_COM1=" + caller.SlavePath()}});
    ASSERT_TRUE(console.Started());
    ASSERT_TRUE(caller.WaitForReceived("Your choice please"));
    caller.Type("Y\r");
    ASSERT_TRUE(console.WaitForText("Press (ENTER) to Continue"));
    caller.Type("\r");
    ASSERT_TRUE(console.WaitForText("Welcome To"));
    ASSERT_EQ(kill(console.ProgramPid(), sig), 0);
    EXPECT_EQ(console.WaitForExit(), 0);
    EXPECT_NE(dir.Read("DOOR.SYS").find("\r\n03-20-26\r\n"), std::string::npos);
  }
}

TEST_F(StartupE2e, FossilLineOnTheSysopsOwnTerminalLeavesItToTheCaller) {
  WriteDoorSysInstallation(dir_);
  SysopConsole console({.command = {kBinary, "DOOR.CFG", "/FD"}, .workDir = dir_.Path()});
  ASSERT_TRUE(console.Started());
  ASSERT_TRUE(console.WaitForText("Your choice please"));
  // Only the caller's screen is on the terminal: no sysop console drawn over it.
  const std::vector<std::string> rows = console.Rows();
  EXPECT_EQ(rows[8], " This Door game requires Ansi Graphics Does your System support them?");
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(rows[24], "");
}

}  // namespace
}  // namespace hwtest
