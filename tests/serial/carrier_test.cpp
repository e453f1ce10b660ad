// Carrier loss on lines without modem lines: the other side going away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "serial/line_test_helpers.hpp"
#include "serial/serial.hpp"
#include "support/pty_pair.hpp"

namespace hw {
namespace {

// A line and the way its caller hangs up.
struct Rig {
  // Null except for the pty kind, whose descriptors PtyPair owns; the other kinds list theirs in
  // fds.
  std::unique_ptr<hwtest::PtyPair> pty;
  std::vector<int> fds;  // closed at the end unless already closed by the hang-up
  std::unique_ptr<LineBackend> backend;
  std::function<void(Rig&)> hangUp;
  int watchFd = -1;  // where the hang-up shows
  short watchEvents = POLLIN;

  // Takes the entry by reference so that the -1 lands in fds. The destructor then skips it instead
  // of closing a number that may have been given out again.
  void CloseFd(int& fd) {
    close(fd);
    fd = -1;
  }
  ~Rig() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
};

// make fills an empty Rig: the backend, the descriptor to watch and the hang-up.
struct Kind {
  const char* name;
  std::function<void(Rig&)> make;
};

std::vector<Kind> Kinds() {
  return {
      {"pty master closed",
       [](Rig& r) {
         r.pty = std::make_unique<hwtest::PtyPair>();
         r.backend = MakeFdBackend(r.pty->Slave(), r.pty->Slave(), false, false);
         r.watchFd = r.pty->Slave();
         r.hangUp = [](Rig& rig) { rig.pty->CloseMaster(); };
       }},
      {"socket peer closed",
       [](Rig& r) {
         int sv[2];
         ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
         r.fds = {sv[0], sv[1]};
         r.backend = MakeFdBackend(sv[0], sv[0], false, false);
         r.watchFd = sv[0];
         r.hangUp = [](Rig& rig) { rig.CloseFd(rig.fds[1]); };
       }},
      {"input pipe writer gone",
       [](Rig& r) {
         int in[2], out[2];
         ASSERT_EQ(pipe(in), 0);
         ASSERT_EQ(pipe(out), 0);
         r.fds = {in[0], in[1], out[0], out[1]};
         r.backend = MakeFdBackend(in[0], out[1], false, false);
         r.watchFd = in[0];
         // The reader of the output pipe, fds[2], stays open, so the loss can be seen on the input
         // side alone.
         r.hangUp = [](Rig& rig) { rig.CloseFd(rig.fds[1]); };
       }},
      {"output pipe reader gone",
       [](Rig& r) {
         int in[2], out[2];
         ASSERT_EQ(pipe(in), 0);
         ASSERT_EQ(pipe(out), 0);
         r.fds = {in[0], in[1], out[0], out[1]};
         r.backend = MakeFdBackend(in[0], out[1], false, false);
         r.watchFd = out[1];
         r.watchEvents = POLLOUT;
         // Here the input's writer, fds[1], stays open: reading never finds an end, and the loss
         // has to be noticed on the output pipe.
         r.hangUp = [](Rig& rig) { rig.CloseFd(rig.fds[2]); };
       }},
  };
}

TEST(Carrier, HangUpSeenByCharWaitingAndCarrierLost) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Rig rig;
    kind.make(rig);
    Serial line;
    // Declared after the rig and so destroyed before it: the line is gone by the time the rig
    // closes the descriptors under it.
    line.OpenWith(std::move(rig.backend));
    EXPECT_EQ(line.CarrierLost(), 0);
    EXPECT_EQ(line.CharWaiting(), 0);
    EXPECT_FALSE(line.CarrierDropped());

    rig.hangUp(rig);
    hwtest::WaitForEvent(rig.watchFd, rig.watchEvents);
    // A hang-up makes the descriptor readable, but it must not pass for a typed character.
    EXPECT_EQ(line.CharWaiting(), 0);
    EXPECT_TRUE(line.CarrierDropped());
    EXPECT_NE(line.CarrierLost(), 0);
    line.Close();
    EXPECT_EQ(line.CarrierLost(), 0) << "a closed line reports no loss";
  }
}

TEST(Carrier, HangUpSeenBySend) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Rig rig;
    kind.make(rig);
    Serial line;
    line.OpenWith(std::move(rig.backend));
    rig.hangUp(rig);
    hwtest::WaitForEvent(rig.watchFd, rig.watchEvents);
    line.Send("Goodbye\r\n");  // must neither hang nor die of SIGPIPE
    EXPECT_TRUE(line.CarrierDropped());
    // A further Send on the lost line must return as well.
    line.Send("more");
  }
}

// The caller goes while Send is held up by a full line: Send gives up.
TEST(Carrier, HangUpWhileSendWaits) {
  hwtest::PtyPair pty;
  Serial line;
  line.OpenWith(MakeFdBackend(pty.Slave(), pty.Slave(), false, false));
  std::thread caller([&] {
    hwtest::ReadUpTo(pty.Master(), 1000);
    pty.CloseMaster();
  });
  // 4 MiB is far more than a pty holds, and the caller takes at most 1000 bytes before closing, so
  // Send is still waiting when the hang-up comes.
  line.Send(std::string(4 << 20, 'x'));
  // Joined before the check, and before pty and the thread go out of scope; destroying a thread
  // that is still joinable ends the program.
  caller.join();
  EXPECT_TRUE(line.CarrierDropped());
}

}  // namespace
}  // namespace hw
