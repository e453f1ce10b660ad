#pragma once
// A door on the fake clock with the caller's line on a real pty: what the door
// sends is read from the other end and fed into libvterm; the sysop side is a
// scripted terminal whose cell screen the tests read.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "console/cell_screen.hpp"
#include "console/local_terminal.hpp"
#include "platform/clock.hpp"
#include "screen/door.hpp"
#include "serial/serial.hpp"
#include "support/pty_pair.hpp"
#include "support/vterm_screen.hpp"

namespace hwtest {

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() : door(clock, std::make_unique<hw::ScriptedTerminal>()) {
    door.serial.OpenWith(hw::MakeFdBackend(pty_.Slave(), pty_.Slave(), false, true));
    hw::DoorSession& s = door.session;
    s.ansiGraphics = true;
    s.ansiEnabled = true;
    s.screenDisplay = true;
    s.nodeNumber = 1;
    s.baudText = "2400";
    // These tests check the full form of each operation's bytes; what trimming
    // leaves out is checked against a terminal emulator elsewhere.
    door.trimCallerOutput = false;
  }
  ~ScreenTest() override { door.serial.Close(); }

  // Everything the door sent since the last call; it is also fed to Caller().
  std::string Received() {
    std::string got;
    char buf[4096];
    // The pty hands written bytes to the master side asynchronously: wait a
    // little for the first byte, then take what follows.
    int waitMs = 200;
    pollfd fd{pty_.Master(), POLLIN, 0};
    while (poll(&fd, 1, waitMs) > 0) {
      ssize_t n = read(pty_.Master(), buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
      waitMs = 20;
    }
    caller.Feed(got);
    return got;
  }

  // Row text of the local cell screen (80 cells, nothing trimmed).
  std::string LocalRow(int row) {
    std::string text;
    for (int c = 1; c <= hw::CellScreen::kCols; ++c) {
      text += static_cast<char>(door.local.Cells().At(row, c).ch);
    }
    return text;
  }
  hw::Cell LocalCell(int row, int col) { return door.local.Cells().At(row, col); }

  hw::FakeClock clock{hw::LocalTime{2026, 3, 21, 14, 3, 0, 0}};

 private:
  PtyPair pty_;  // outlives the door's line

 protected:
  hw::Door door;
  VtermScreen caller;
};

}  // namespace hwtest
