// The caller's byte stream as the input routine reads it: bytes arrive on a
// real socket, go through the line's input buffer and telnet filter, and
// ReadCallerByte drops the terminal escape sequences. Every byte is taken (the
// line is empty at the end), each read returns a byte value, and no more bytes
// come out than went in.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "console/local_terminal.hpp"
#include "door/input.hpp"
#include "fuzz_support.hpp"
#include "platform/clock.hpp"
#include "screen/door.hpp"
#include "serial/serial.hpp"

namespace {

struct Line {
  Line() {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) hwfuzz::Fail("socketpair failed");
  }
  int fds[2];  // the door's end, the caller's end
};

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Line line;
  static hw::FakeClock clock;
  const int doorEnd = line.fds[0], callerEnd = line.fds[1];
  // The socket takes a whole input at once; larger ones are cut.
  const size_t length = size < 16384 ? size : 16384;
  if (write(callerEnd, data, length) != static_cast<ssize_t>(length)) {
    hwfuzz::Fail("the socket did not take the input");
  }

  auto door = std::make_unique<hw::Door>(clock, hw::MakeHeadlessTerminal());
  door->serial.OpenWith(hw::MakeFdBackend(doorEnd, doorEnd, false, true));
  size_t bytesOut = 0;
  for (;;) {
    const int16_t byte = hw::ReadCallerByte(*door);
    hwfuzz::Check(byte >= 0 && byte <= 255, "a read returned no byte value");
    if (byte == 0) break;
    hwfuzz::Check(++bytesOut <= length, "more bytes came out than went in");
  }
  hwfuzz::Check(door->serial.CharWaiting() == 0, "the line still holds input after a 0");
  hwfuzz::Check(!Readable(doorEnd), "bytes were left on the socket");
  // What the door sent (its telnet offers) is taken off the caller's end, or
  // the socket fills over a long run and the next offers wait for ever.
  char sent[4096];
  while (recv(callerEnd, sent, sizeof sent, MSG_DONTWAIT) > 0) {
  }
  return 0;
}
