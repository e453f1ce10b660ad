#include "serial/line_settings.hpp"

#include <gtest/gtest.h>

namespace hw {
namespace {

// What a BBS typically hands over: a cooked terminal line.
termios CookedLine() {
  termios t{};
  t.c_iflag = ICRNL | IXON | BRKINT | ISTRIP;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ECHO | ICANON | ISIG | IEXTEN | ECHOE;
  t.c_cflag = CS7 | PARENB | CREAD | CLOCAL | HUPCL;
  cfsetispeed(&t, B2400);
  cfsetospeed(&t, B2400);
  return t;
}

TEST(MakeRaw, TurnsOffEveryTranslationAndKeepsFormatAndRate) {
  termios t = CookedLine();
  MakeRaw(t, 0, false);
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | ISTRIP | BRKINT), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  // Character size, parity, rate and HUPCL stay as the BBS set them.
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS7));
  EXPECT_NE(t.c_cflag & PARENB, 0u);
  EXPECT_NE(t.c_cflag & HUPCL, 0u);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
}

TEST(MakeRaw, FlowControlAndModemLines) {
  struct Case {
    int16_t flow;
    bool xon, rtscts;
  };
  // Flow 0 leaves what was there: XON/XOFF on in the cooked line, RTS/CTS off.
  for (Case c :
       {Case{0, true, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
    SCOPED_TRACE(c.flow);
    termios t = CookedLine();
    MakeRaw(t, c.flow, false);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xon);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xon && c.flow != 0);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtscts);
  }
  termios serial = CookedLine();
  MakeRaw(serial, 3, true);
  EXPECT_EQ(serial.c_cflag & CLOCAL, 0u) << "carrier detect must count on a serial port";
}

TEST(SetLineFormat, SetsOnlyWhatIsAsked) {
  termios t = CookedLine();
  SetLineFormat(t, 0, 0, 0);
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS7));
  EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));

  SetLineFormat(t, 8, 1, 38400);
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t.c_cflag & PARENB, 0u);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B38400));
  EXPECT_EQ(cfgetispeed(&t), speed_t(B38400));

  SetLineFormat(t, 0, 2, 12345);  // odd parity; a rate that is not standard is left alone
  EXPECT_EQ(t.c_cflag & (PARENB | PARODD), tcflag_t(PARENB | PARODD));
  EXPECT_EQ(cfgetospeed(&t), speed_t(B38400));
  SetLineFormat(t, 0, 3, 0);
  EXPECT_EQ(t.c_cflag & (PARENB | PARODD), tcflag_t(PARENB));
}

}  // namespace
}  // namespace hw
