// The door's exit: goodbye lines for ANSI and plain callers, the drop file
// written back, the local session, and the caller hanging up.
#include "door/door_exit.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "door/open_door.hpp"
#include "platform/numbers.hpp"
#include "screen/status_line.hpp"
#include "screen/text_output.hpp"
#include "support/door_harness.hpp"

namespace hwtest {
namespace {

// A remote session on the harness's line that the exit writes nothing for.
void RemoteSession(DoorHarness& h, const std::string& title, const std::string& bbs, bool ansi) {
  h.OpenLine();
  hw::DoorSession& s = h.Door().session;
  s.commandTail = "DOOR.CFG";
  s.programTitle = title;
  s.bbsName = bbs;
  s.ansiGraphics = ansi;
  s.ansiEnabled = true;
  s.screenDisplay = true;
  s.dropFileKind = hw::kDropGtUser;
}

TEST(DoorExit, GoodbyeLinesAreCentredForAnAnsiCaller) {
  DoorHarness h;
  RemoteSession(h, "ZQ TRIVIA ", "  THE TEST BBS ", true);
  EXPECT_EQ(h.Run([&] { hw::CloseDoor(h.Door(), "y"); }), 0);

  VtermScreen& screen = h.Screen();
  EXPECT_EQ(screen.Row(2), std::string(24, ' ') + "Thank you for using ZQ TRIVIA");
  EXPECT_EQ(screen.Row(4), std::string(19, ' ') + "Please wait while THE TEST BBS reloads.");
  // "Thank" in yellow, the title in bright red, the BBS name in bright magenta.
  EXPECT_EQ(screen.CellAt(2, 26).fg, 11);
  EXPECT_EQ(screen.CellAt(2, 46).fg, 9);
  EXPECT_EQ(screen.CellAt(4, 21).fg, 14);
  EXPECT_EQ(screen.CellAt(4, 39).fg, 13);
  EXPECT_FALSE(h.Door().serial.IsOpen());
}

TEST(DoorExit, GoodbyeLinesArePaddedForAPlainCaller) {
  struct Case {
    std::string title, bbs;
    size_t firstBlanks, secondBlanks;
  };
  // (80 - L) / 2 with halves to even: 25, 20.5 -> 20, 25.5 -> 26, 21.5 -> 22.
  for (const Case& c :
       {Case{"ZQ TRIVIA ", "THE TEST BBS", 25, 20}, Case{"ZQ TRIVIA", " THE TEST BBS2 ", 26, 20},
        Case{"ZQ TRIVIA", "BBS OF TEN", 26, 22}}) {
    SCOPED_TRACE(c.title + "/" + c.bbs);
    DoorHarness h;
    RemoteSession(h, c.title, c.bbs, false);
    h.Run([&] { hw::CloseDoor(h.Door(), "Y"); });
    EXPECT_EQ(h.CallerReceived(), "\r\n" + std::string(c.firstBlanks, ' ') +
                                      "Thank you for using " + c.title + "\r\n\r\n" +
                                      std::string(c.secondBlanks, ' ') + "Please wait while " +
                                      hw::Trim(c.bbs) + " reloads. \r\n");
  }
}

TEST(DoorExit, QuietExitSaysNothing) {
  DoorHarness h;
  RemoteSession(h, "ZQ TRIVIA ", "THE TEST BBS", true);
  EXPECT_EQ(h.Run([&] { hw::CloseDoor(h.Door(), "N"); }), 0);
  EXPECT_EQ(h.CallerReceived(), "");
}

TEST(DoorExit, WritesDoorSysBackWithTheMinutesThatRemain) {
  DoorHarness h;
  const std::string tail = h.WriteDoorSysSetup("JOHN DOE", 45);
  EXPECT_EQ(h.Run([&] {
    hw::OpenDoor(h.Door(), tail);
    h.Clock().AdvanceSeconds(10 * 60);
    hw::ShowStatusLine(h.Door());
    hw::CloseDoor(h.Door(), "Y");
  }),
            0);
  const std::string doorSys = h.Dir().Read("DOOR.SYS");
  // Line 18 (seconds) as read, line 19 the minutes that remain.
  EXPECT_NE(doorSys.find("\r\n2700\r\n35\r\nGR\r\n"), std::string::npos) << doorSys;
}

TEST(DoorExit, LocalSessionReturnsToDosAndWritesNothing) {
  DoorHarness h;
  h.Dir().Write("DOOR.SYS", "left alone\r\n");
  EXPECT_EQ(h.Run([&] {
    hw::OpenDoor(h.Door(), "LOCAL");
    h.Door().session.dropFileKind = hw::kDropDoorSys;
    h.Door().session.dropFilePath = "DOOR.SYS";
    hw::CloseDoor(h.Door(), "Y");
  }),
            0);
  EXPECT_EQ(h.LocalRow(2), "Returning you to DOS");
  EXPECT_EQ(h.Dir().Read("DOOR.SYS"), "left alone\r\n");
}

// Folders named local (or fd) hold the configuration: the letters in a path ask
// for nothing, so this is a remote call on the caller's line, written back.
TEST(DoorExit, LocalOrFdInAPathIsARemoteCallWrittenBack) {
  DoorHarness h;
  h.WriteDoorSysSetup();
  for (const char* folder : {"local", "local/fd"}) {
    ASSERT_EQ(mkdir(h.Dir().File(folder).c_str(), 0755), 0);
  }
  h.Dir().Write("local/fd/DOOR.CFG", h.Dir().Read("DOOR.CFG"));
  EXPECT_EQ(h.Run([&] {
    hw::OpenDoor(h.Door(), "local/fd/DOOR.CFG");
    EXPECT_FALSE(h.Door().session.localMode);
    EXPECT_FALSE(h.Door().session.useFossil);
    EXPECT_TRUE(h.Door().serial.IsOpen());
    hw::CloseDoor(h.Door(), "N");
  }),
            0);
  EXPECT_NE(h.Dir().Read("DOOR.SYS").find("\r\n03-20-26\r\n"), std::string::npos);
  EXPECT_NE(h.LocalRow(2), "Returning you to DOS");
}

TEST(DoorExit, NoWriterForTheKindShowsTheSystemFileError) {
  DoorHarness h;
  RemoteSession(h, "ZQ TRIVIA ", "THE TEST BBS", true);
  h.Door().session.dropFileKind = 13;  // no kind
  EXPECT_EQ(h.Run([&] { hw::CloseDoor(h.Door(), "N"); }), 0);
  EXPECT_EQ(h.LocalText(20, 20, 27), "Error writing System File!!");
  EXPECT_NE(h.LocalText(8, 20, 48).find('#'), std::string::npos);
}

TEST(DoorExit, AWriterThatFailsEndsInTheErrorReport) {
  DoorHarness h;
  RemoteSession(h, "ZQ TRIVIA ", "THE TEST BBS", true);
  h.Door().session.dropFileKind = hw::kDropDoorSys;
  h.Door().session.dropFilePath = "NO\\SUCH\\FOLDER\\DOOR.SYS";
  EXPECT_EQ(h.Run([&] { hw::CloseDoor(h.Door(), "N"); }), hw::kExitErrorReport);
  EXPECT_EQ(h.Dir().Read("HATCHW.ERR").substr(0, 19), "Hatchwork: ERROR # ");
}

TEST(DoorExit, CallerHangingUpEndsTheCallAndWritesDoorSysBack) {
  DoorHarness h;
  const std::string tail = h.WriteDoorSysSetup();
  std::string sentAfterHangUp;
  EXPECT_EQ(h.Run([&] {
    hw::OpenDoor(h.Door(), tail);
    hw::DisplayText(h.Door(), "Before", {.row = 5, .col = 1});
    h.HangUp();
    hw::DisplayText(h.Door(), "After", {.row = 6, .col = 1});
    ADD_FAILURE() << "the call went on after the caller hung up";
  }),
            0);
  EXPECT_EQ(h.LocalText(10, 20, 29), "Carrier lost ... Loading THE ");
  // The ANSI test's request went out as the line opened; nothing after the hang-up.
  EXPECT_EQ(h.CallerReceived(), "\x1b[6nBefore");
  // Written back: the date line in the written form.
  EXPECT_NE(h.Dir().Read("DOOR.SYS").find("\r\n03-20-26\r\n"), std::string::npos);
  EXPECT_FALSE(h.Door().carrierArmed);
}

TEST(DoorExit, CarrierLossWithTheDisplayOffShowsNothing) {
  DoorHarness h;
  const std::string tail = h.WriteDoorSysSetup();
  h.Run([&] {
    hw::OpenDoor(h.Door(), tail);
    h.Door().session.screenDisplay = false;
    h.HangUp();
    hw::DisplayText(h.Door(), "After", {.row = 6, .col = 1});
  });
  EXPECT_EQ(h.LocalRow(10), "");
  EXPECT_NE(h.Dir().Read("DOOR.SYS").find("\r\n03-20-26\r\n"), std::string::npos);
}

}  // namespace
}  // namespace hwtest
