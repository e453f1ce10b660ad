// The error report: the log line's exact form, the local banner and message,
// the log that only grows, and what the report leaves alone.
#include "door/error_report.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "console/cell_screen.hpp"
#include "platform/system_log.hpp"
#include "support/door_harness.hpp"
#include "support/scoped_env.hpp"

namespace hwtest {
namespace {

TEST(ErrorReport, LogLineSpacesNumbersLikePrintedNumbers) {
  struct Case {
    int16_t number, tag;
    hw::LocalTime at;
    std::string line;
  };
  const Case cases[] = {
      {53,
       50,
       {1995, 3, 21, 14, 5, 9, 0},
       "Hatchwork: ERROR #  53  in Line 50  ON 03-21-1995 AT 14:05:09"},
      {6,
       0,
       {2026, 12, 1, 0, 0, 0, 0},
       "Hatchwork: ERROR #  6  in Line 0  ON 12-01-2026 AT 00:00:00"},
      {62,
       -1,
       {2000, 1, 9, 23, 59, 59, 0},
       "Hatchwork: ERROR #  62  in Line-1  ON 01-09-2000 AT 23:59:59"},
  };
  for (const Case& c : cases) EXPECT_EQ(hw::ErrorLogLine(c.number, c.tag, c.at), c.line);
}

TEST(ErrorReport, NumbersOutsideTheTableAreUndefined) {
  EXPECT_EQ(hw::ErrorMessage(53), "File not found");
  EXPECT_EQ(hw::ErrorMessage(76), "Path not found");
  for (int16_t n : {0, 8, 51, 77, -53}) EXPECT_EQ(hw::ErrorMessage(n), "Undefined error") << n;
}

TEST(ErrorReport, ShowsTheBannerAndMessageOnlyLocallyAndAppendsToTheLog) {
  DoorHarness h;
  h.OpenLine();
  hw::DoorSession& s = h.Door().session;
  s.screenDisplay = s.ansiGraphics = s.ansiEnabled = true;
  s.dropFileKind = hw::kDropDoorSys;
  s.dropFilePath = "DOOR.SYS";
  h.Dir().Write("DOOR.SYS", "as the BBS wrote it\r\n");
  h.Dir().Write("HATCHW.ERR", "an earlier report\r\n");

  EXPECT_EQ(h.Run([&] { hw::ReportError(h.Door(), 61, 0); }), hw::kExitErrorReport);

  EXPECT_EQ(h.LocalText(20, 20, 26), "Disk Full  Aborting.......");
  const hw::CellScreen& cells = h.Door().local.Cells();
  EXPECT_EQ(cells.At(20, 20).attr, hw::MakeAttr(12, 0, true));
  EXPECT_EQ(cells.At(20, 31).attr, hw::MakeAttr(15, 0));
  EXPECT_NE(h.LocalText(8, 20, 48).find('#'), std::string::npos);
  EXPECT_EQ(h.Keys().beeps(), 1);
  EXPECT_EQ(h.CallerReceived(), "");
  EXPECT_EQ(h.Dir().Read("DOOR.SYS"), "as the BBS wrote it\r\n");
  const std::string log = h.Dir().Read("HATCHW.ERR");
  const std::string added = "Hatchwork: ERROR #  61  in Line 0  ON 03-21-2026 AT 14:03:";
  EXPECT_EQ(log.substr(0, 19 + added.size()), "an earlier report\r\n" + added);
  EXPECT_EQ(log.size(), 19 + added.size() + 4);  // two digits of seconds and CR LF
}

// When HATCHW.ERR cannot be written (here it is a folder, which stops root
// too), the same line goes to the system log, read back from a socket of the
// test's own; the caller's line gets nothing.
TEST(ErrorReport, UnwritableLogGoesToTheSystemLog) {
  DoorHarness h;
  h.OpenLine();
  std::filesystem::create_directory(h.Dir().File("HATCHW.ERR"));
  const std::string socketPath = h.Dir().File("log.sock");
  const int sink = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(sink, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ScopedEnv setting(hw::kSyslogSocketSetting, socketPath);

  EXPECT_EQ(h.Run([&] { hw::ReportError(h.Door(), 61, 20); }), hw::kExitErrorReport);

  pollfd p{sink, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1);
  char buf[512];
  const ssize_t n = recv(sink, buf, sizeof buf, 0);
  close(sink);
  ASSERT_GT(n, 0);
  const std::string message(buf, static_cast<size_t>(n));
  const std::regex form("<11>[A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d zqtrivia\\[" +
                        std::to_string(getpid()) +
                        "\\]: Hatchwork: ERROR #  61  in Line 20  ON 03-21-2026 AT 14:03:\\d\\d");
  EXPECT_TRUE(std::regex_match(message, form)) << message;
  EXPECT_EQ(h.CallerReceived(), "");
}

// A drop file that stops the call: the sysop reads which file, line and value
// below the message; the log line keeps its form, the detail follows indented.
TEST(ErrorReport, TheDetailIsShownAndLoggedOnALineOfItsOwn) {
  DoorHarness h;
  const std::string detail = "DOOR.SYS line 4: 40000 does not fit";
  EXPECT_EQ(h.Run([&] {
    hw::WithErrorTrap(h.Door(), [&] { throw hw::DetailedError(hw::kErrOverflow, 30, detail); });
  }),
            hw::kExitErrorReport);
  EXPECT_EQ(h.LocalText(20, 20, 25), "Overflow  Aborting.......");
  EXPECT_EQ(h.LocalRow(22), detail);
  const std::string log = h.Dir().Read("HATCHW.ERR");
  const std::string line = "Hatchwork: ERROR #  6  in Line 30  ON 03-21-2026 AT 14:03:";
  EXPECT_EQ(log.substr(0, line.size()), line);
  EXPECT_EQ(log.substr(line.size() + 2), "\r\n  " + detail + "\r\n");
}

TEST(ErrorReport, ReaderTagsForceTheLocalDisplayOthersLeaveTheSession) {
  struct Case {
    int16_t tag;
    bool localAndShown;
  };
  for (const Case c : {Case{10, true}, Case{50, true}, Case{70, true}, Case{0, false},
                       Case{35, false}, Case{80, false}, Case{120, false}}) {
    SCOPED_TRACE(c.tag);
    DoorHarness h;
    h.Run([&] { hw::ReportError(h.Door(), 53, c.tag); });
    EXPECT_EQ(h.Door().session.localMode, c.localAndShown);
    EXPECT_EQ(h.Door().session.screenDisplay, c.localAndShown);
  }
}

TEST(ErrorReport, ASysopKeyEndsThePause) {
  DoorHarness h;
  h.SysopKeyAt(500, "x");
  h.Run([&] { hw::ReportError(h.Door(), 53, 0); });
  // The pause watched the keyboard and took the key that ended it.
  EXPECT_FALSE(h.Keys().ReadKey().has_value());
  EXPECT_FALSE(h.Dir().Read("HATCHW.ERR").empty());
}

TEST(ErrorReport, TheTrapHandsRunTimeErrorsToTheReport) {
  DoorHarness h;
  EXPECT_EQ(h.Run([&] {
    hw::WithErrorTrap(h.Door(), [] { throw hw::RuntimeError(hw::kErrOverflow, 40); });
  }),
            hw::kExitErrorReport);
  EXPECT_EQ(h.LocalText(20, 20, 8), "Overflow");
  EXPECT_NE(h.Dir().Read("HATCHW.ERR").find("ERROR #  6  in Line 40  ON"), std::string::npos);
}

}  // namespace
}  // namespace hwtest
