// The real program on lines that must not reach the sysop's side or stall it:
// the caller's pty that is also the door's controlling terminal, a local
// session whose terminal goes away, a FIFO where the drop file should be.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "support/caller_terminal.hpp"
#include "support/door_harness.hpp"
#include "support/door_process.hpp"
#include "support/host_launcher.hpp"
#include "support/temp_dir.hpp"
#include "support/tmux_session.hpp"

namespace hwtest {
namespace {

constexpr std::chrono::milliseconds kGenerous{10000};

// True while the process runs (a zombie has ended).
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

class LineSafetyE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(std::string(ZQ_BINARY_DIR) + "/zqtrivia"));
    WriteStandInInstallation(dir_);
    doorSysInode_ = dir_.Inode("DOOR.SYS");
  }

  TempDir dir_{false};
  unsigned long doorSysInode_ = 0;
};

// The caller's pty is fd:3 and the door's controlling terminal: the door must
// run headless. A shell that ran would answer the echo line with SHELL_42.
TEST_F(LineSafetyE2E, CallerOnTheControllingTerminalNeverReachesTheSysopSide) {
  // Large enough for a console to draw its status rows there.
  CallerTerminal caller(25, 80);
  const winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
  ASSERT_EQ(ioctl(caller.Slave(), TIOCSWINSZ, &size), 0);
  DoorProcess door({.workDir = dir_.Path(),
                    .args = {"DOOR.CFG"},
                    .env = {"HATCHWORK_COM1=fd:3", "TERM=xterm", "SHELL=/bin/sh"},
                    .log = dir_.File("door.log"),
                    .controllingTerminal = caller.SlavePath()});
  ASSERT_TRUE(caller.WaitForReceived("Your choice please")) << dir_.Read("door.log");
  const std::string f5 = "\x1b[15~", rights = "\x1b[C\x1b[C\x1bOC\x1b[C\x1b[C";
  caller.Type(f5 + rights + "Y\r");
  ASSERT_TRUE(caller.WaitForText(23, "Press (ENTER) to Continue")) << caller.Screen();
  caller.Type(f5 + rights + "\r");
  ASSERT_TRUE(caller.WaitForText(4, "Welcome To Gloam-Strider Trivia")) << caller.Screen();
  // At the menu the door echoes what is typed: the line reached its input
  // routine, not a shell.
  const std::string echo = "echo SHELL_$((6*7))";
  caller.Type(f5 + rights + echo);
  ASSERT_TRUE(caller.WaitForText(22, echo));
  caller.Type("\r");
  caller.HangUp();
  EXPECT_EQ(door.WaitForExit(), 0);

  const std::string got = caller.Received();
  EXPECT_EQ(got.find("SHELL_42"), std::string::npos) << got;
  // The status rows, a console's size message, ncurses taking the screen.
  for (const char* statusText : {"HOME=Help", "Sec(", "JOHN DOE", "sysop console", "\x1b[?1049h"}) {
    EXPECT_EQ(got.find(statusText), std::string::npos) << statusText << " in " << got;
  }
  const std::string doorSys = dir_.Read("DOOR.SYS");
  ASSERT_NE(dir_.Inode("DOOR.SYS"), doorSysInode_) << "DOOR.SYS was not written back";
  EXPECT_EQ(NthLine(doorSys, 15), "100");
}

// What the door has open on the path /dev/tty (its own controlling terminal).
bool HoldsDevTty(pid_t pid) {
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
    if (std::filesystem::read_symlink(fd.path(), ec) == "/dev/tty") return true;
  }
  return false;
}

std::string Door32(const std::string& type, const std::string& handle) {
  return JoinLines(
      {type, handle, "38400", "Test BBS", "17", "John Caller", "Johnny", "50", "45", "1", "1"},
      "\n");
}

std::string DoorSysOn(const std::string& port) {
  std::vector<std::string> lines = DoorSysLines("JOHN DOE", 45, true);
  lines[0] = port;
  return JoinLines(lines, "\n");
}

// WWIV's CHAIN.TXT for a remote caller (line 15) at 38400 (line 20) on COM1 (line 21).
std::string ChainTxtOnCom1() {
  return "3\nmaxwell\nJames Maxwell\n\n45\nM\n0\n03/19/26\n80\n25\n50\n0\n0\n1\n1\n2700.00\n"
         "/gfiles/\n/data/\n030126.log\n38400\n1\nWWIV Test BBS\nThe Sysop\n36000\n120\n0\n0\n"
         "0\n0\n8N1\n38400\n1\n";
}

// One way of naming the caller's line. Every case runs with the caller's pty as
// the door's controlling terminal, standard input, output and error, and TERM.
struct LineForm {
  std::string name;
  std::string dropFile;  // written with its contents, named by DOOR.CFG
  std::string contents;
  std::vector<std::string> tail = {"DOOR.CFG"};
  std::vector<std::string> env{};
  bool ptyAt3 = false;            // the pty handed as descriptor 3 too
  std::string ptyPathVariable{};  // set to the pty's path
};

// Whatever names the line, the console never opens on the caller's terminal:
// no status rows, key help or full-screen mode reach the caller, and the keys
// that would raise the level and start a shell while output is held do nothing.
// A local session keeps its console.
TEST_F(LineSafetyE2E, NoLineFormPutsTheSysopConsoleOnTheCaller) {
  const std::vector<LineForm> forms = {
      {"DOOR32.SYS 2/0", "DOOR32.SYS", Door32("2", "0")},
      {"DOOR32.SYS 2/-1", "DOOR32.SYS", Door32("2", "-1")},
      {"DOOR32.SYS 0/-1", "DOOR32.SYS", Door32("0", "-1")},
      {"DOOR32.SYS 0/0", "DOOR32.SYS", Door32("0", "0")},
      {"DOOR32.SYS 2/3, the pty at 3", "DOOR32.SYS", Door32("2", "3"), {"DOOR.CFG"}, {}, true},
      {"DOOR32.SYS 1/1, COM1 stdio",
       "DOOR32.SYS",
       Door32("1", "1"),
       {"DOOR.CFG"},
       {"HATCHWORK_COM1=stdio"}},
      {"DOOR32.SYS 1/2, COM2 fd:3",
       "DOOR32.SYS",
       Door32("1", "2"),
       {"DOOR.CFG"},
       {"HATCHWORK_COM2=fd:3"},
       true},
      {"DOOR32.SYS 1/1, COM1 the pty's path",
       "DOOR32.SYS",
       Door32("1", "1"),
       {"DOOR.CFG"},
       {},
       false,
       "HATCHWORK_COM1"},
      {"CHAIN.TXT, COM1 stdio",
       "CHAIN.TXT",
       ChainTxtOnCom1(),
       {"DOOR.CFG"},
       {"HATCHWORK_COM1=stdio"}},
      {"DOOR.SYS COM1 stdio",
       "DOOR.SYS",
       DoorSysOn("COM1:"),
       {"DOOR.CFG"},
       {"HATCHWORK_COM1=stdio"}},
      {"DOOR.SYS COM1 fd:3",
       "DOOR.SYS",
       DoorSysOn("COM1:"),
       {"DOOR.CFG"},
       {"HATCHWORK_COM1=fd:3"},
       true},
      {"DOOR.SYS COM1 the pty's path",
       "DOOR.SYS",
       DoorSysOn("COM1:"),
       {"DOOR.CFG"},
       {},
       false,
       "HATCHWORK_COM1"},
      {"DOOR.SYS COM16 stdio",
       "DOOR.SYS",
       DoorSysOn("COM16:"),
       {"DOOR.CFG"},
       {"HATCHWORK_COM16=stdio"}},
      {"DOOR.SYS COM99 fd:3",
       "DOOR.SYS",
       DoorSysOn("COM99:"),
       {"DOOR.CFG"},
       {"HATCHWORK_COM99=fd:3"},
       true},
      {"DOOR.SYS /FD", "DOOR.SYS", DoorSysOn("COM1:"), {"DOOR.CFG", "/FD"}},
      {"LOCAL", "", "", {"LOCAL"}},
  };
  // All doors at once: each spends its seconds in the ANSI test.
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::unique_ptr<HostedDoor>> doors;
  for (const LineForm& form : forms) {
    auto& dir = *dirs.emplace_back(std::make_unique<TempDir>(false));
    WriteStandInInstallation(dir);
    if (!form.dropFile.empty()) {
      dir.Write(form.dropFile, form.contents);
      dir.Write("DOOR.CFG", JoinLines({form.dropFile, "THE TEST BBS", "SAM", "SYSOP"}));
    }
    std::vector<std::string> argv = {std::string(ZQ_BINARY_DIR) + "/zqtrivia"};
    argv.insert(argv.end(), form.tail.begin(), form.tail.end());
    std::vector<std::string> env = form.env;
    env.insert(env.end(), {"TERM=xterm", "SHELL=/bin/sh"});
    doors.push_back(std::make_unique<HostedDoor>(HostLine::kPty,
                                                 HostLaunch{.argv = argv,
                                                            .workDir = dir.Path(),
                                                            .env = env,
                                                            .ptyAlsoAt = form.ptyAt3 ? 3 : -1,
                                                            .ptyPathVariable = form.ptyPathVariable,
                                                            .callerRows = 25}));
  }
  const std::string ctrlS = "\x13", ctrlQ = "\x11", right = "\x1b[C", f5 = "\x1b[15~";
  const std::string echo = "echo SHELL_$((6+36))";  // no "*": a FOSSIL idle byte
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE(forms[i].name);
    HostedDoor& door = *doors[i];
    CallerTerminal& caller = door.Caller();
    ASSERT_TRUE(door.Started());
    if (forms[i].tail[0] == "LOCAL") {
      EXPECT_TRUE(
          PollUntil([&] { return caller.Screen().find("SysOp") != std::string::npos; }, kGenerous))
          << caller.Screen();
      EXPECT_TRUE(HoldsDevTty(door.Pid()));
      caller.HangUp();
      door.WaitForExit();
      continue;
    }
    ASSERT_TRUE(caller.WaitForReceived("Your choice please")) << dirs[i]->Read("HATCHW.ERR");
    EXPECT_FALSE(HoldsDevTty(door.Pid()));
    caller.Type(ctrlS + "x" + right + right + right + f5 + ctrlQ);
    caller.Type(echo + "\r");
    // The door echoed the line: its input routine had it, not a shell.
    EXPECT_TRUE(caller.WaitForReceived(echo));
    caller.HangUp();
    EXPECT_EQ(door.WaitForExit(), 0);
    const std::string got = caller.Received();
    for (const char* sysopText :
         {"SHELL_42", "Sysop has exited", "HOME=Help", "Sec(", "sysop console", "\x1b[?1049h"}) {
      EXPECT_EQ(got.find(sysopText), std::string::npos) << sysopText << " in " << got;
    }
    if (forms[i].dropFile == "DOOR.SYS") {
      EXPECT_EQ(NthLine(dirs[i]->Read("DOOR.SYS"), 15), "100") << "the level as read";
    }
  }
}

// A DOOR32.SYS handle the door was not started with (here 3, the number its own
// /dev/tty gets) is refused with its number, and the report stays off the
// caller's terminal.
TEST_F(LineSafetyE2E, Door32HandleNotGivenIsRefused) {
  dir_.Write("DOOR32.SYS", Door32("2", "3"));
  dir_.Write("DOOR.CFG", JoinLines({"DOOR32.SYS", "THE TEST BBS", "SAM", "SYSOP"}));
  HostedDoor door(HostLine::kPty, {.argv = {std::string(ZQ_BINARY_DIR) + "/zqtrivia", "DOOR.CFG"},
                                   .workDir = dir_.Path(),
                                   .env = {"TERM=xterm"},
                                   .callerRows = 25});
  ASSERT_TRUE(door.Started());
  EXPECT_TRUE(door.WaitForExit().has_value());
  EXPECT_NE(dir_.Read("HATCHW.ERR").find("line 2: 3 is no handle the door was given"),
            std::string::npos)
      << dir_.Read("HATCHW.ERR");
  EXPECT_EQ(door.Caller().Received().find("ERROR"), std::string::npos) << door.Caller().Received();
}

// The sysop closes the terminal of a local session: the door ends by itself.
TEST_F(LineSafetyE2E, LocalSessionEndsWhenItsTerminalGoes) {
  HW_SKIP_WITHOUT_TMUX();
  TmuxSession console(
      {.command = {std::string(ZQ_BINARY_DIR) + "/zqtrivia", "LOCAL"}, .workDir = dir_.Path()});
  ASSERT_TRUE(console.WaitForText("SysOp")) << console.Capture();
  const pid_t pid = console.ProgramPid();
  ASSERT_GT(pid, 0);
  console.Tmux({"kill-pane", "-t", "main"});
  EXPECT_TRUE(PollUntil([&] { return !Running(pid); }, kGenerous)) << "the door stayed";
}

// A FIFO would hold open() for ever; the door refuses it with its usual report.
TEST_F(LineSafetyE2E, FifoAsTheDropFileIsRefused) {
  ASSERT_EQ(unlink(dir_.File("DOOR.SYS").c_str()), 0);
  ASSERT_EQ(mkfifo(dir_.File("DOOR.SYS").c_str(), 0644), 0);
  DoorProcess door({.workDir = dir_.Path(), .args = {"DOOR.CFG"}, .log = dir_.File("door.log")});
  EXPECT_EQ(door.WaitForExit(kGenerous), hw::kExitErrorReport);
  EXPECT_EQ(dir_.Read("HATCHW.ERR").substr(0, 25), "Hatchwork: ERROR #  53  i")
      << dir_.Read("door.log");
}

}  // namespace
}  // namespace hwtest
