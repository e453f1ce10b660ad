// The line's input and output on real pseudo-terminals and sockets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>

#include "serial/line_test_helpers.hpp"
#include "serial/serial.hpp"
#include "support/pty_pair.hpp"
#include "support/scoped_env.hpp"

namespace hw {
namespace {

using hwtest::PtyPair;
using hwtest::ReadUpTo;
using hwtest::WaitForEvent;
using hwtest::WriteAll;

// Reads n bytes through CharWaiting/ReadChar, waiting on the line between polls.
std::string DoorReads(Serial& line, size_t n) {
  std::string got;
  for (int tries = 0; got.size() < n && tries < 1000; ++tries) {
    if (!line.CharWaiting()) {
      WaitForEvent(line.PollFd());
      continue;
    }
    while (got.size() < n && line.CharWaiting()) got.push_back(static_cast<char>(line.ReadChar()));
  }
  return got;
}

std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}

TEST(SerialLine, EveryByteRoundTripsOnAPty) {
  PtyPair pty;
  Serial line;
  line.OpenWith(MakeFdBackend(pty.Slave(), pty.Slave(), false, false));

  // From the caller: every byte as it is, 255 and 255 250 (telnet's IAC SB) too.
  EXPECT_FALSE(line.TelnetLine());
  WriteAll(pty.Master(), AllBytes() + "\xff\xfa\b");
  EXPECT_EQ(DoorReads(line, 259), AllBytes() + "\xff\xfa\b");

  // To the caller: unchanged, no doubling on a terminal.
  line.Send(AllBytes());
  EXPECT_EQ(ReadUpTo(pty.Master(), 256), AllBytes());
  EXPECT_EQ(line.CarrierLost(), 0);
}

// With a telnet client as the direct peer (the stand-alone door): the door
// offers, answers and keeps to what was agreed.
TEST(SerialLine, TelnetSocketDoubles255AndCleansInput) {
  hwtest::ScopedEnv negotiate("HATCHWORK_TELNET_NEGOTIATE", "1");
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  Serial line;
  line.OpenWith(MakeFdBackend(sv[0], sv[0], true, false));
  EXPECT_TRUE(line.TelnetLine());
  // The opening offers: WILL ECHO, WILL SGA, DO SGA.
  EXPECT_EQ(ReadUpTo(sv[1], 9), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03");

  line.Send(
      "a\xff"
      "b\xff\xff");
  EXPECT_EQ(ReadUpTo(sv[1], 8),
            "a\xff\xff"
            "b\xff\xff\xff\xff");

  // Negotiation and a subnegotiation split over two writes, then CR NUL.
  WriteAll(sv[1], "\xff\xfd\x01hi\xff\xfa\x18");
  WaitForEvent(line.PollFd());
  EXPECT_EQ(DoorReads(line, 2), "hi");
  WriteAll(sv[1], std::string("\x00VT100\xff\xf0\xff\xff\r\x00z", 13));
  EXPECT_EQ(DoorReads(line, 3), "\xff\rz");
  // DO ECHO was agreed to already; DO TTYPE is refused, once.
  WriteAll(sv[1], "\xff\xfd\x18\xff\xfd\x18x");
  EXPECT_EQ(DoorReads(line, 1), "x");
  EXPECT_EQ(ReadUpTo(sv[1], 6, 200), "\xff\xfc\x18");
  line.Close();
  close(sv[1]);
}

// On a socket no terminal driver obeys Ctrl-S and Ctrl-Q: the line does. The
// caller's Ctrl-S holds what the door sends (in the door's held-output wait,
// woken by the caller's bytes) until Ctrl-Q; neither is ever a typed key.
TEST(SerialLine, CtrlSHoldsTheOutputOnASocketUntilCtrlQ) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  Serial line;
  line.OpenWith(MakeFdBackend(sv[0], sv[0], true, false));
  int heldWaits = 0;
  line.SetHeldOutputWait([&](int outFd) {
    EXPECT_EQ(outFd, -1);
    ++heldWaits;
    WaitForEvent(line.PollFd());
    return true;
  });
  WriteAll(sv[1], "a\x13");
  EXPECT_EQ(DoorReads(line, 1), "a");
  std::thread door([&] { line.Send("HELP TEXT"); });
  // Held: nothing arrives while the caller types on.
  EXPECT_EQ(ReadUpTo(sv[1], 9, 300), "");
  WriteAll(sv[1], "b");
  EXPECT_EQ(ReadUpTo(sv[1], 9, 200), "");
  WriteAll(sv[1], "\x11");
  EXPECT_EQ(ReadUpTo(sv[1], 9), "HELP TEXT");
  door.join();
  EXPECT_GE(heldWaits, 1);
  EXPECT_EQ(DoorReads(line, 1), "b");
  // A Ctrl-Q alone, and a Ctrl-S taken back at once, hold nothing.
  WriteAll(sv[1],
           "\x11\x13\x11"
           "c");
  EXPECT_EQ(DoorReads(line, 1), "c");
  line.Send("go");
  EXPECT_EQ(ReadUpTo(sv[1], 2), "go");
  EXPECT_EQ(line.ReadChar(), 0);
  line.Close();
  close(sv[1]);
}

// A caller who types far ahead: the door keeps 64 KiB unread and leaves the rest
// in the socket, where a Ctrl-S just behind it is still seen.
TEST(SerialLine, TypeAheadIsBoundedAndACtrlSBehindItStillHolds) {
  constexpr size_t kKept = 64 * 1024;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  Serial line;
  line.OpenWith(MakeFdBackend(sv[0], sv[0], true, false));
  line.SetHeldOutputWait([&](int) {
    WaitForEvent(line.PollFd());
    return true;
  });
  WriteAll(sv[1], std::string(kKept + 100, 'a'));
  ASSERT_TRUE(line.CharWaiting());
  for (int i = 0; i < 50; ++i) line.Send("\a");  // each Send looks at the input again
  int inKernel = 0;
  ASSERT_EQ(ioctl(sv[0], FIONREAD, &inKernel), 0);
  EXPECT_EQ(inKernel, 100) << "the door took more than its type-ahead";
  EXPECT_EQ(ReadUpTo(sv[1], 50), std::string(50, '\a'));

  WriteAll(sv[1], "\x13");

  std::thread door([&] { line.Send("HELP TEXT"); });
  EXPECT_EQ(ReadUpTo(sv[1], 9, 300), "") << "the Ctrl-S behind the type-ahead was missed";
  WriteAll(sv[1], "\x11");
  EXPECT_EQ(ReadUpTo(sv[1], 9), "HELP TEXT");
  door.join();
  // What overflowed while the output was held is dropped, as a terminal drops it.
  EXPECT_EQ(DoorReads(line, kKept), std::string(kKept, 'a'));
  EXPECT_EQ(line.CharWaiting(), 0);
  line.Close();
  close(sv[1]);
}

// A socket may carry a host's own plain stream (the host did the telnet), so
// by default the door sends no telnet of its own: commands are taken out and
// 255 doubled, harmless to both kinds; HATCHWORK_TELNET=0 leaves every byte be.
TEST(SerialLine, OnASocketTelnetIsQuietUnlessAskedAndOffWhenSaidSo) {
  struct Case {
    const char* what;
    std::optional<std::string> telnet, negotiate;
    std::string sentFor255;  // what the caller gets for a 255 the door sends
    std::string typedGives;  // what the door reads for IAC DO TTYPE, IAC IAC, "z"
  };
  const std::string typed = "\xff\xfd\x18\xff\xffz";
  const Case cases[] = {
      {"no setting", std::nullopt, std::nullopt, "\xff\xff", "\xffz"},
      {"negotiation said off", std::nullopt, "0", "\xff\xff", "\xffz"},
      {"telnet off", "0", std::nullopt, "\xff", typed},
      {"telnet off wins over negotiation", "0", "1", "\xff", typed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hwtest::ScopedEnv telnet("HATCHWORK_TELNET", c.telnet);
    hwtest::ScopedEnv negotiate("HATCHWORK_TELNET_NEGOTIATE", c.negotiate);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    Serial line;
    line.OpenWith(MakeFdBackend(sv[0], sv[0], true, false));
    line.Send("\xff");
    // The first bytes the caller gets: no offer before the door's own.
    EXPECT_EQ(ReadUpTo(sv[1], 8, 200), c.sentFor255);
    WriteAll(sv[1], typed);
    EXPECT_EQ(DoorReads(line, c.typedGives.size()), c.typedGives);
    // The request is never answered.
    EXPECT_EQ(ReadUpTo(sv[1], 3, 200), "");
    line.Close();
    close(sv[1]);
  }
}

TEST(SerialLine, TelnetDeclaredOnAPtyAndNegotiationOff) {
  hwtest::ScopedEnv telnet("HATCHWORK_TELNET", "1");
  hwtest::ScopedEnv quiet("HATCHWORK_TELNET_NEGOTIATE", "0");
  PtyPair pty;
  Serial line;
  line.OpenWith(MakeFdBackend(pty.Slave(), pty.Slave(), false, false));
  EXPECT_TRUE(line.TelnetLine());
  WriteAll(pty.Master(), "\xff\xfd\x18\xff\xff\r\n");
  EXPECT_EQ(DoorReads(line, 2), "\xff\r");
  line.Send("\xff");
  // No offers and no refusal: only the doubled 255.
  EXPECT_EQ(ReadUpTo(pty.Master(), 8, 200), "\xff\xff");
}

TEST(SerialLine, RawWhileOpenAndRestoredOnClose) {
  PtyPair pty;
  termios cooked{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &cooked), 0);
  cooked.c_iflag |= ICRNL | IXON;
  cooked.c_oflag |= OPOST | ONLCR;
  cooked.c_lflag |= ECHO | ICANON | ISIG;
  ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &cooked), 0);
  ASSERT_EQ(tcgetattr(pty.Slave(), &cooked), 0);
  const int flags = fcntl(pty.Slave(), F_GETFL);

  Serial line;
  line.OpenWith(MakeFdBackend(pty.Slave(), pty.Slave(), false, true, 3));
  termios raw{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & ICRNL, 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
  EXPECT_EQ(cfgetospeed(&raw), cfgetospeed(&cooked));
  EXPECT_NE(fcntl(pty.Slave(), F_GETFL) & O_NONBLOCK, 0);

  // A bare LF goes out as it is, not as CR LF.
  line.Send("\n");
  EXPECT_EQ(ReadUpTo(pty.Master(), 1), "\n");

  line.Close();
  line.Close();
  termios after{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &after), 0);
  EXPECT_EQ(after.c_iflag, cooked.c_iflag);
  EXPECT_EQ(after.c_oflag, cooked.c_oflag);
  EXPECT_EQ(after.c_lflag, cooked.c_lflag);
  EXPECT_EQ(after.c_cflag, cooked.c_cflag);
  EXPECT_EQ(fcntl(pty.Slave(), F_GETFL), flags);
}

TEST(SerialLine, FlushInputDiscardsBufferedAndPendingBytes) {
  PtyPair pty;
  Serial line;
  line.OpenWith(MakeFdBackend(pty.Slave(), pty.Slave(), false, false));
  WriteAll(pty.Master(), "abc");
  EXPECT_EQ(DoorReads(line, 1), "a");  // "bc" now sit in the line's buffer
  WriteAll(pty.Master(), "def");       // and these in the kernel
  WaitForEvent(line.PollFd());
  line.FlushInput();
  EXPECT_EQ(line.CharWaiting(), 0);
  EXPECT_EQ(line.ReadChar(), 0);
  WriteAll(pty.Master(), "g");
  EXPECT_EQ(DoorReads(line, 1), "g");
}

// Send waits while the caller's side is full and finishes once it drains.
TEST(SerialLine, SendWaitsForASlowReader) {
  PtyPair pty;
  Serial line;
  line.OpenWith(MakeFdBackend(pty.Slave(), pty.Slave(), false, false));
  std::string big;
  for (int i = 0; i < 300000; ++i) big.push_back(static_cast<char>('A' + i % 26));
  std::string got;
  std::thread caller([&] { got = ReadUpTo(pty.Master(), big.size()); });
  line.Send(big);
  caller.join();
  EXPECT_EQ(got.size(), big.size());
  EXPECT_TRUE(got == big);
  EXPECT_FALSE(line.CarrierDropped());
}

TEST(SerialLine, ClosedLineDoesNothing) {
  Serial line;
  EXPECT_FALSE(line.IsOpen());
  EXPECT_EQ(line.CharWaiting(), 0);
  EXPECT_EQ(line.ReadChar(), 0);
  EXPECT_EQ(line.CarrierLost(), 0);
  EXPECT_FALSE(line.CarrierDropped());
  EXPECT_EQ(line.PollFd(), -1);
  line.Send("nothing");
  line.FlushInput();
  line.Close();
}

}  // namespace
}  // namespace hw
