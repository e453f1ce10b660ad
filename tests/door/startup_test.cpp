// Door start-up: the configuration paths, the command tail, the local session,
// the drop-file path placeholders, and the ANSI test against a real terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/cell_screen.hpp"
#include "door/open_door.hpp"
#include "door/program.hpp"
#include "platform/errors.hpp"
#include "screen/local_video.hpp"
#include "serial/serial.hpp"
#include "support/door_harness.hpp"
#include "support/pty_pair.hpp"
#include "support/scoped_env.hpp"

namespace hwtest {
namespace {

// Builds a complete four-line configuration: the drop file's path, the board's name, then the
// sysop's first and last name. Only the first line varies between tests; each line ends in CR LF,
// the last one too, so a case that needs a short file writes its text out instead.
std::string Config(const std::string& line1) {
  return line1 + "\r\nTHE TEST BBS\r\nSAM\r\nSYSOP\r\n";
}

// True when the big banner starts on row 8 and every "#" lies in rows 8-15,
// columns 20-67, in blinking bright white on red.
bool ShowsErrorBanner(DoorHarness& h) {
  const hw::CellScreen& cells = h.Door().local.Cells();
  for (int row = 1; row <= 25; ++row) {
    // Counted afresh for each row, because only the count of row 8 matters once the row is done.
    int hashes = 0;
    for (int col = 1; col <= 80; ++col) {
      const hw::Cell cell = cells.At(row, col);
      if (cell.ch != '#') continue;
      // One "#" outside the box, or in another colour, settles it at once, so text elsewhere on
      // the screen with a "#" in it also makes the answer false. In the attribute, 31 is 15
      // (bright white) plus 16 (blink), and 4 is red.
      if (row < 8 || row > 15 || col < 20 || col > 67 || cell.attr != hw::PackAttribute(31, 4)) {
        return false;
      }
      ++hashes;
    }
    // A screen without any "#" fails here, which is what the cases with no banner rely on. Rows 9
    // to 15 may be without one.
    if (row == 8 && hashes == 0) return false;
  }
  return true;
}

// One way for start-up to fail and the traces it leaves. The table fills the fields by position,
// so a new field has to go into each row at the same place. In the table, status 2 goes with an
// empty errorLog and status 1 with an error report.
struct StartupCase {
  // Becomes part of the GoogleTest name, so only letters, digits and underscores will do.
  const char* name;
  std::string tail;
  std::string config;  // DOOR.CFG contents, none when empty
  bool banner;         // the large ERROR! on the local screen
  int row, col;        // where `text` starts on the local screen
  std::string text;
  std::string errorLog;    // start of the HATCHW.ERR contents, none when empty
  std::string pcboardSys;  // PCBOARD.SYS contents, none when empty
  int status;              // the exit status
  std::string named;       // what went wrong, where: on row 22 and in HATCHW.ERR with a
                           // report, and in CALLS.LOG always
  friend void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }
};

class StartupPaths : public ::testing::TestWithParam<StartupCase> {};

// Runs OpenDoor on a folder holding just the files the case gives, then compares four traces: the
// local screen, HATCHW.ERR, CALLS.LOG and what went out to the caller.
TEST_P(StartupPaths, ShowTheirMessageAndEndTheCall) {
  const StartupCase& c = GetParam();
  DoorHarness h;
  // An empty string writes no file at all, so the door meets a missing file and not an empty one.
  // This has to come before OpenDoor, which reads them.
  if (!c.config.empty()) h.Dir().Write("DOOR.CFG", c.config);
  if (!c.pcboardSys.empty()) h.Dir().Write("PCBOARD.SYS", c.pcboardSys);

  EXPECT_EQ(h.Run([&] { hw::OpenDoor(h.Door(), c.tail); }), c.status);

  EXPECT_EQ(ShowsErrorBanner(h), c.banner);
  EXPECT_EQ(h.LocalText(c.row, c.col, static_cast<int>(c.text.size())), c.text);
  const std::string log = h.Dir().Read("HATCHW.ERR");
  if (c.errorLog.empty()) {
    EXPECT_EQ(log, "");
  } else {
    // Only the start is compared: the expected text stops at or before the minutes of the time, so
    // the seconds the door has spent by then do not matter.
    EXPECT_EQ(log.substr(0, c.errorLog.size()), c.errorLog);
    EXPECT_EQ(log.back(), '\n');
    // The reason stands on a line of its own in the report, indented by two blanks; the CR LF on
    // both sides makes sure that nothing else shares the line.
    EXPECT_NE(log.find("\r\n  " + c.named + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(h.LocalRow(22).substr(0, c.named.size()), c.named);
  }
  const std::string calls = h.Dir().Read("CALLS.LOG");
  EXPECT_NE(calls.find(c.named), std::string::npos) << calls;
  // None of these failures may send the caller a single byte; the messages are for the sysop's
  // side.
  EXPECT_EQ(h.CallerReceived(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Door, StartupPaths,
    ::testing::Values(
        StartupCase{"NoTail", "", "", true, 20, 20, "No Configuration file has been specified!", "",
                    "", 2, "start-up refused: no configuration file named"},
        StartupCase{"UnknownDropFile", "DOOR.CFG", Config("FOO.TXT"), false, 2, 1,
                    "Configuration error!  You must specify the path to one of the following:", "",
                    "", 2, "DOOR.CFG line 1: FOO.TXT names no drop file the door knows"},
        StartupCase{"UnknownDropFileListsKinds", "DOOR.CFG", Config("FOO.TXT"), false, 4, 1,
                    "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, TRIBBS.SYS, DOOR32.SYS or CHAIN.TXT",
                    "", "", 2, "start-up refused"},
        StartupCase{"MissingDropFile", "DOOR.CFG", Config("DOOR.SYS"), true, 20, 20,
                    "File not found  Aborting.......",
                    "Hatchwork: ERROR #  53  in Line 30  ON 03-21-2026 AT 14:03:", "", 1,
                    "DOOR.SYS: no such file"},
        StartupCase{"MissingConfigurationFile", "NOSUCH.CFG", "", true, 20, 20, "File not found",
                    "Hatchwork: ERROR #  53  in Line 0  ON 03-21-2026", "", 1,
                    "open NOSUCH.CFG: No such file or directory"},
        StartupCase{"ShortConfigurationFile", "DOOR.CFG", "DOOR.SYS\r\nBBS\r\nSAM\r\n", true, 20,
                    20, "Input Past End", "Hatchwork: ERROR #  62  in Line 0  ON", "", 1,
                    "DOOR.CFG line 4: missing (the sysop's last name)"},
        StartupCase{"TwoLineConfigurationFile", "DOOR.CFG", "DOOR.SYS\nBBS\n", true, 20, 20,
                    "Input Past End", "Hatchwork: ERROR #  62  in Line 0  ON", "", 1,
                    "DOOR.CFG line 3: missing (the sysop's first name)"},
        // A PCBOARD.SYS shorter than its record ends the call without a report.
        StartupCase{"ShortPcboardSys", "DOOR.CFG", Config("USERS.SYS"), false, 1, 1,
                    "Error reading PCBOARD.SYS", "", "too short", 2,
                    "PCBOARD.SYS: 9 bytes, shorter than its 128-byte record"}),
    [](const auto& test) { return std::string(test.param.name); });

// A drop file that is there but is no file to read is named for what it is.
TEST(Door, ADropFileThatIsNoRegularFileIsNamedForWhatItIs) {
  struct Case {
    const char* name;
    // Returns void because ASSERT_EQ in the FIFO case needs a function it can leave with a plain
    // return. It leaves the lambda only, so the checks in the loop still run after a failed
    // mkfifo.
    std::function<void(const std::string& path)> make;
    std::string named;
  };
  // Opening a FIFO for reading blocks until a writer comes, and none ever does here, so the door
  // has to find out the kind of file without such an open or the test hangs. The link loop is a
  // link that points to itself.
  const Case cases[] = {
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); },
       "DOOR.SYS: is a folder"},
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       "DOOR.SYS: is not a regular file"},
      {"link to a device",
       [](const std::string& p) { std::filesystem::create_symlink("/dev/null", p); },
       "DOOR.SYS: is not a regular file"},
      {"link loop", [](const std::string& p) { std::filesystem::create_symlink(p, p); },
       "DOOR.SYS: too many links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.Dir().Write("DOOR.CFG", Config("DOOR.SYS"));
    c.make(h.Dir().File("DOOR.SYS"));
    EXPECT_EQ(h.Run([&] { hw::OpenDoor(h.Door(), "DOOR.CFG"); }), hw::kExitErrorReport);
    EXPECT_EQ(h.LocalRow(22), c.named);
    const std::string log = h.Dir().Read("HATCHW.ERR");
    EXPECT_EQ(log.substr(0, 34), "Hatchwork: ERROR #  53  in Line 30");
    EXPECT_NE(log.find("\r\n  " + c.named + "\r\n"), std::string::npos) << log;
    EXPECT_NE(h.Dir().Read("CALLS.LOG").find(c.named), std::string::npos);
  }
}

TEST(Door, MissingDropFileIsNamedBeforeTheReport) {
  DoorHarness h;
  h.Dir().Write("DOOR.CFG", Config("DOOR.SYS"));
  std::string during;
  // The callback runs while OpenDoor is still busy, when the fake clock reaches one second. Should
  // the clock never get that far, the string stays empty and the comparison fails.
  h.Clock().At(1000, [&] { during = h.LocalText(19, 20, 27); });
  h.Run([&] { hw::OpenDoor(h.Door(), "DOOR.CFG"); });
  EXPECT_EQ(during, "Error reading System File!!");
  // The reader's report is shown locally whatever the session said.
  EXPECT_TRUE(h.Door().session.localMode);
  EXPECT_TRUE(h.Door().session.screenDisplay);
  EXPECT_EQ(h.LocalText(20, 20, 14), "File not found");
}

TEST(Door, DosTooOldLeavesThroughTheExit) {
  DoorHarness h;
  h.WriteDoorSysSetup();
  // The configuration and drop file are complete, so the version alone, 2.11 and thus below 3, can
  // stop the start-up. It has to be replaced before OpenDoor asks for it.
  h.Door().dosVersion = [] { return hw::DosVersion{2, 11}; };
  std::string during;
  h.Clock().At(1000, [&] { during = h.LocalRow(2); });
  // The door leaves with status 0 here, not with the 2 of a refused configuration.
  EXPECT_EQ(h.Run([&] { hw::OpenDoor(h.Door(), "DOOR.CFG"); }), 0);
  EXPECT_EQ(during, "This program requires the use of DOS 3.x and above!!");
  EXPECT_EQ(h.Keys().beeps(), 3);
  // No drop file was read, so the exit has no writer for the session.
  EXPECT_EQ(h.LocalText(20, 20, 27), "Error writing System File!!");
}

// A command tail with the interrupt number and the stored command line it should give. An irqEnv
// of nullopt means that the variable IRQ is not set.
struct TailCase {
  std::string tail;
  std::optional<std::string> irqEnv;
  int16_t irq;
  // The tail in upper case, cut off before the "/" or "*"; the blank in front of that mark stays,
  // so "door.cfg /5" gives "DOOR.CFG " with a blank at its end.
  std::string commandLine;
};

class CommandTails : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTails, GiveTheInterruptAndTheConfigurationPath) {
  const TailCase& c = GetParam();
  DoorHarness h;
  h.WriteDoorSysSetup();
  // Gives the tail "12.CFG *" a configuration to open; its name begins with the digits that are
  // expected as the interrupt.
  h.Dir().Write("12.CFG", h.Dir().Read("DOOR.CFG"));
  ScopedEnv irq("IRQ", c.irqEnv);

  // A result of -1 means that OpenDoor returned and the call goes on. The user name checked below
  // shows that the configuration and the drop file were found although the stored command line may
  // end in a blank.
  EXPECT_EQ(h.Run([&] { hw::OpenDoor(h.Door(), c.tail); }), -1);
  const hw::DoorSession& s = h.Door().session;
  EXPECT_EQ(s.irqNumber, c.irq);
  EXPECT_FALSE(s.useFossil);
  EXPECT_EQ(s.commandLine, c.commandLine);
  EXPECT_EQ(s.userName, "JOHN DOE");
  EXPECT_TRUE(h.Door().serial.IsOpen());
  EXPECT_TRUE(h.Door().carrierArmed);
}

// At most two characters make the number: "/11 extra" gives 11 and the rest is ignored. With IRQ
// set to 7, "*%IRQ%" gives 7; unset, it gives 0. For a bare "*" the start of "DOOR.CFG" is no
// number and gives 0, while "12.CFG" gives 12.
INSTANTIATE_TEST_SUITE_P(
    Door, CommandTails,
    ::testing::Values(TailCase{"DOOR.CFG", std::nullopt, 0, "DOOR.CFG"},
                      TailCase{"door.cfg /5", std::nullopt, 5, "DOOR.CFG "},
                      TailCase{"DOOR.CFG /11 extra", std::nullopt, 11, "DOOR.CFG "},
                      TailCase{"DOOR.CFG *%IRQ%", "7", 7, "DOOR.CFG "},
                      TailCase{"DOOR.CFG *%irq%", std::nullopt, 0, "DOOR.CFG "},
                      // Without "/" the two characters come from the tail's start.
                      TailCase{"DOOR.CFG *", std::nullopt, 0, "DOOR.CFG "},
                      TailCase{"12.CFG *", std::nullopt, 12, "12.CFG "}));

TEST(Door, FossilTailOpensStandardIoAndLeavesWhenNoDriverAnswers) {
  DoorHarness h;
  const std::string tail = h.WriteDoorSysSetup() + " /FD";
  // Standard input and output on /dev/null: no line a caller could be on.
  const int savedIn = dup(0), savedOut = dup(1);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  // GoogleTest prints to standard output, which is /dev/null at this point. The result is
  // therefore only kept, and checked once both descriptors are back in place; a failure reported
  // here would not be seen.
  const int code = h.Run([&] { hw::OpenDoor(h.Door(), tail); });
  dup2(savedIn, 0);
  dup2(savedOut, 1);
  for (int fd : {null, savedIn, savedOut}) close(fd);

  EXPECT_EQ(code, 0);
  EXPECT_TRUE(h.Door().session.useFossil);
  EXPECT_EQ(h.Door().session.irqNumber, 0);
  const std::string message = "Fossil driver not initialized!";
  EXPECT_EQ(h.LocalText(10, 25, static_cast<int>(message.size())), message);
  // The exit said goodbye and wrote DOOR.SYS back (dates in the written form).
  EXPECT_NE(h.Dir().Read("DOOR.SYS").find("\r\n03-20-26\r\n"), std::string::npos);
}

// The word counts in any case and at any place in the tail. No configuration or drop file is
// written, and the third tail even names a configuration that is not there, so a start-up that
// tried to read one would not come back with -1.
TEST(Door, LocalAsAWordOfTheTailIsASysopSessionWithoutFiles) {
  for (const std::string tail : {"LOCAL", "local", "C:\\DOORS\\TRIV.CFG Local /5"}) {
    SCOPED_TRACE(tail);
    DoorHarness h;
    EXPECT_EQ(h.Run([&] { hw::OpenDoor(h.Door(), tail); }), -1);
    const hw::DoorSession& s = h.Door().session;
    EXPECT_TRUE(s.localMode);
    EXPECT_TRUE(s.isSysop);
    EXPECT_TRUE(s.ansiGraphics && s.ansiEnabled && s.screenDisplay);
    EXPECT_EQ(s.userName, "SysOp");
    EXPECT_EQ(s.firstName, "SysOp");
    EXPECT_EQ(s.bbsName, "Local");
    EXPECT_EQ(s.minutesLeft, 999);
    EXPECT_EQ(s.logonTime, "14:03");
    // Minutes since midnight: 14:03 is 843. The date below is month, day and year with two digits
    // each and nothing between them.
    EXPECT_EQ(s.logonMinute, 14 * 60 + 3);
    EXPECT_EQ(s.lastCallDate, "032126");
    EXPECT_EQ(s.baudText, "LOCAL");
    EXPECT_EQ(s.dropFileKind, 0);
    EXPECT_FALSE(h.Door().serial.IsOpen());
    EXPECT_NE(h.LocalRow(24).find("SysOp"), std::string::npos);
  }
}

// The first name is the part of the user name before the first blank, so "MARY ANN SMITH" gives
// "MARY", while the status line on row 24 shows the whole name.
TEST(Door, DropFileSessionDerivesFirstNameAndStatusLine) {
  DoorHarness h;
  const std::string tail = h.WriteDoorSysSetup("MARY ANN SMITH", 30);
  h.Run([&] { hw::OpenDoor(h.Door(), tail); });
  const hw::DoorSession& s = h.Door().session;
  EXPECT_EQ(s.firstName, "MARY");
  EXPECT_FALSE(s.localMode);
  EXPECT_EQ(s.sysopFullName, "SAM SYSOP");
  EXPECT_EQ(s.startSecurityLevel, 100);
  EXPECT_EQ(s.minutesRemaining, 30);
  EXPECT_NE(h.LocalRow(24).find("MARY ANN SMITH"), std::string::npos);
  EXPECT_EQ(h.Door().configLines.size(), 4u);
}

// The first configuration line, the variables set for it, and the drop file path that should come
// out. A placeholder whose variable is not set turns into nothing, as in the last row of the
// table.
struct PlaceholderCase {
  std::string line1;
  std::vector<std::pair<const char*, std::optional<std::string>>> env;
  std::string path;
};

class DropFilePlaceholders : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(DropFilePlaceholders, ExpandOnceEachInOrder) {
  const PlaceholderCase& c = GetParam();
  // Holds the settings until the end of the test, since OpenDoor reads the variables only later.
  // All four are cleared first and the case's own values set after that; the other way round the
  // clearing would undo them, and without it the tester's own environment would show in the path.
  std::vector<std::unique_ptr<ScopedEnv>> env;
  for (const char* name : {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"}) {
    env.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
  }
  for (const auto& [name, value] : c.env) env.push_back(std::make_unique<ScopedEnv>(name, value));
  DoorHarness h;
  h.Dir().Write("DOOR.CFG", Config(c.line1));
  // The drop file does not exist: the path is what the reader was given.
  h.Run([&] { hw::OpenDoor(h.Door(), "DOOR.CFG"); });
  EXPECT_EQ(h.Door().session.dropFilePath, c.path);
}

// Each placeholder is replaced at its first place only: with WCNODEID set to 2,
// "%WCNODEID%\%WCNODEID%\DOOR.SYS" becomes "2\%WCNODEID%\DOOR.SYS".
INSTANTIATE_TEST_SUITE_P(Door, DropFilePlaceholders,
                         ::testing::Values(PlaceholderCase{"%PCBDRIVE%%PCBDIR%\\PCBOARD.SYS",
                                                           {{"PCBDRIVE", "C:"},
                                                            {"PCBDIR", "\\PCB"}},
                                                           "C:\\PCB\\PCBOARD.SYS"},
                                           // Trimmed, the case kept; placeholders in any case; the
                                           // values go in as they are.
                                           PlaceholderCase{"  c:\\bbs\\%pcbnode%\\door.sys ",
                                                           {{"PCBNODE", "node3"}},
                                                           "c:\\bbs\\node3\\door.sys"},
                                           PlaceholderCase{"%WCNODEID%\\%WCNODEID%\\DOOR.SYS",
                                                           {{"WCNODEID", "2"}},
                                                           "2\\%WCNODEID%\\DOOR.SYS"},
                                           PlaceholderCase{"%PCBDIR%DOOR.SYS", {}, "DOOR.SYS"}));

TEST(Door, DetectAnsiFindsTheCursorReportOfARealTerminal) {
  ScopedEnv charset("HATCHWORK_CHARSET", "cp437");  // the ANSI test alone
  DoorHarness h;
  // The drop file says the caller has no ANSI, so the flag found true at the end can only come
  // from the test of the terminal.
  const std::string tail = h.WriteDoorSysSetup("JOHN DOE", 45, false);
  h.Run([&] {
    hw::OpenDoor(h.Door(), tail);
    hw::DetectAnsi(h.Door());
  });
  EXPECT_TRUE(h.Door().session.ansiGraphics);
  // A single request went out: the terminal answered within the first wait, so there was no second
  // one.
  EXPECT_EQ(h.CallerReceived(), "\x1b[6n");
}

// A terminal that answers only when the test says: replies at given times.
struct SilentTerminalCase {
  // When the terminal answers, on the fake clock; nullopt is a terminal that stays silent.
  std::optional<int64_t> replyAtMs;
  bool ansi;
  std::string requests;
  int64_t endsAtMs;  // on the test's clock: the answer, or both whole waits
};

class DetectAnsiTiming : public ::testing::TestWithParam<SilentTerminalCase> {};

// The door gets the slave end of a separate pty and the test keeps the master end, so no terminal
// answers by itself and the test alone decides when a reply comes.
TEST_P(DetectAnsiTiming, CountsAReplyWithinEitherWait) {
  const SilentTerminalCase& c = GetParam();
  ScopedEnv charset("HATCHWORK_CHARSET", "cp437");  // the ANSI test alone
  DoorHarness h;
  PtyPair line;
  hw::Door& door = h.Door();
  door.serial.OpenWith(hw::MakeFdBackend(line.Slave(), line.Slave(), false, true));
  if (c.replyAtMs) {
    h.Clock().At(*c.replyAtMs, [&] {
      WriteAll(line.Master(), "\x1b[5;1R");
      // The fake clock stands at the reply's moment while this waits, in real time and for a
      // second at most, until the bytes can be read at the door's end. Without it the door might
      // look too early and move its clock on, and the exact end time would no longer hold.
      pollfd p{line.Slave(), POLLIN, 0};
      poll(&p, 1, 1000);
    });
  }
  const int64_t start = h.Clock().ElapsedMs();
  hw::DetectAnsi(door);
  EXPECT_EQ(h.Clock().ElapsedMs() - start, c.endsAtMs) << "the test waits for the answer only";
  door.serial.Close();
  EXPECT_EQ(door.session.ansiGraphics, c.ansi);
  // Asks for one byte more than expected, so that a request too many shows up as a difference.
  EXPECT_EQ(ReadUpTo(line.Master(), c.requests.size() + 1, 200), c.requests);
}

// Each wait lasts 1978 ms. A reply at 1000 falls into the first, after one request; one at 3000
// falls into the second, which runs from 1978 to 3956, after two. Silence uses up both waits.
INSTANTIATE_TEST_SUITE_P(Door, DetectAnsiTiming,
                         ::testing::Values(SilentTerminalCase{std::nullopt, false, "\x1b[6n\x1b[6n",
                                                              2 * 1978},
                                           SilentTerminalCase{1000, true, "\x1b[6n", 1000},
                                           SilentTerminalCase{3000, true, "\x1b[6n\x1b[6n", 3000}));

// Runs RunDoor in a child without a controlling terminal (so the sysop console
// is headless) and returns its exit status.
int RunDoorInChild(std::vector<std::string> args, const hw::DoorMain& main) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The new session has no controlling terminal. Standard input goes to /dev/null as well, so
    // the child cannot read the tester's keys.
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    // The pointers lead into the strings of args, which is taken by value so that they are
    // writable and live as long as the call.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // Ends the child right here, without the parent's exit handlers; if it returned instead, a
    // second copy of the test program would carry on with the remaining tests.
    _exit(hw::RunDoor(static_cast<int>(argv.size()), argv.data(), main));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which no case expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, TheEndOfTheCallBecomesTheExitStatus) {
  struct Case {
    const char* name;
    std::function<void()> body;
    int status;
    std::string logged;
  };
  const Case cases[] = {
      {"returns", [] {}, 0, ""},
      {"door exit", [] { throw hw::DoorExit{7}; }, 7, ""},
      {"untrapped run-time error", [] { throw hw::RuntimeError(hw::kErrDiskFull, 3); }, 1,
       "Hatchwork: ERROR #  61  in Line 3  ON "},
      {"anything else", [] { throw std::runtime_error("bug"); }, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const int status =
        RunDoorInChild({"zqtrivia", "DOOR.CFG", "/5"}, [&](hw::Door&, const std::string& t) {
          // RunDoor has to join the arguments after the program name with a blank. If the tail
          // differs, the child leaves with 99, a status that none of the cases expects, so the
          // mistake shows in the parent.
          if (t != "DOOR.CFG /5") throw hw::DoorExit{99};
          c.body();
        });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(dir.Read("HATCHW.ERR").substr(0, c.logged.size()), c.logged);
  }
}

}  // namespace
}  // namespace hwtest
