// Settings put back when the program is stopped by a signal, and SIGHUP as a
// carrier loss.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "serial/line_test_helpers.hpp"
#include "serial/serial.hpp"
#include "support/pty_pair.hpp"

namespace hw {
namespace {

// A pty whose slave starts in cooked mode, as a BBS leaves a line.
struct CookedPty {
  CookedPty() {
    tcgetattr(pty.Slave(), &cooked);
    cooked.c_lflag |= ECHO | ICANON | ISIG;
    cooked.c_oflag |= OPOST;
    tcsetattr(pty.Slave(), TCSANOW, &cooked);
    // Read back because tcsetattr may succeed without taking over each setting: the comparison
    // needs what the driver really holds.
    tcgetattr(pty.Slave(), &cooked);
    flags = fcntl(pty.Slave(), F_GETFL);
  }
  // The file status flags count too, since opening a line can change them along with the terminal
  // modes.
  bool Restored() const {
    termios now{};
    tcgetattr(pty.Slave(), &now);
    return now.c_lflag == cooked.c_lflag && now.c_oflag == cooked.c_oflag &&
           now.c_iflag == cooked.c_iflag && fcntl(pty.Slave(), F_GETFL) == flags;
  }
  hwtest::PtyPair pty;
  termios cooked{};
  int flags = 0;
};

TEST(LineSignals, RestoreAllLinesPutsOpenLinesBack) {
  CookedPty p;
  Serial line;
  line.OpenWith(MakeFdBackend(p.pty.Slave(), p.pty.Slave(), false, false));
  // Shows that opening did change the pty; without it the checks below could pass with nothing
  // restored.
  ASSERT_FALSE(p.Restored());
  RestoreAllLines();
  EXPECT_TRUE(p.Restored());
  line.Close();
  EXPECT_TRUE(p.Restored());
}

TEST(LineSignals, FatalSignalRestoresTheLine) {
  CookedPty p;
  // The forked child shares the pty with this process, so what the signal handling puts back there
  // can be read here after the child is gone.
  const int status = hwtest::InChild([&] {
    Serial line;
    line.OpenWith(MakeFdBackend(p.pty.Slave(), p.pty.Slave(), false, false));
    raise(SIGTERM);
    return 0;
  });
  EXPECT_EQ(status, 128 + SIGTERM) << "the signal still ends the program";
  EXPECT_TRUE(p.Restored());
}

TEST(LineSignals, HangupSignalIsACarrierLoss) {
  hwtest::PtyPair pty;
  // Run in a child so that the noted hang-up ends with it and does not reach later tests. The
  // master stays open, so the loss comes from the signal alone; the exit status tells which check
  // failed.
  const int status = hwtest::InChild([&] {
    Serial line;
    line.OpenWith(MakeFdBackend(pty.Slave(), pty.Slave(), false, false));
    if (line.CarrierLost()) return 1;
    raise(SIGHUP);
    if (!HangupSignalled() || !line.CarrierDropped() || !line.CarrierLost()) return 2;
    if (line.CharWaiting()) return 3;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace hw
