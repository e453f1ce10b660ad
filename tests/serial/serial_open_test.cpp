// Which line Serial::Open takes, in direct and in FOSSIL mode.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "platform/errors.hpp"
#include "platform/inherited_fds.hpp"
#include "serial/line_test_helpers.hpp"
#include "serial/serial.hpp"
#include "support/child_processes.hpp"
#include "support/pty_pair.hpp"
#include "support/temp_dir.hpp"

namespace hw {
namespace {

using hwtest::PtyPair;
using hwtest::ScopedEnv;

// The count takes in ".", ".." and the descriptor opendir itself holds, so only the difference
// between two counts means anything. It is 0 if the directory cannot be opened.
int OpenFdCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// Opens COM2 as the door does in direct mode.
void OpenCom2(Serial& line, uint16_t& irq) { line.Open(2, irq, 0, 0, 0, 3, false); }

// Sends bytes both ways through an open line. "hi" has no line end, so a slave left in canonical
// mode would hold it back, and one left echoing would put "hi" on the master ahead of "ok". A
// failed ASSERT here leaves only this helper, and the calling test goes on.
void ExpectRoundTrip(Serial& line, PtyPair& pty) {
  hwtest::WriteAll(pty.Master(), "hi");
  hwtest::WaitForEvent(line.PollFd());
  ASSERT_NE(line.CharWaiting(), 0);
  EXPECT_EQ(line.ReadChar(), 'h');
  EXPECT_EQ(line.ReadChar(), 'i');
  line.Send("ok");
  EXPECT_EQ(hwtest::ReadUpTo(pty.Master(), 2), "ok");
}

TEST(SerialOpen, InheritedDescriptor) {
  PtyPair pty;
  ScopedEnv env("HATCHWORK_COM2", "fd:" + std::to_string(pty.Slave()));
  Serial line;
  uint16_t irq = 7;
  OpenCom2(line, irq);
  EXPECT_EQ(irq, 7) << "the interrupt word is only read";
  ASSERT_TRUE(line.IsOpen());
  EXPECT_EQ(line.Description(), "fd:" + std::to_string(pty.Slave()));
  EXPECT_TRUE(line.KeepOpenOnRefresh());
  EXPECT_EQ(line.PollFd(), pty.Slave());
  ExpectRoundTrip(line, pty);
  line.Close();
  // fcntl gives -1 for a closed descriptor, so this must run after Close and before pty goes out
  // of scope.
  EXPECT_GE(fcntl(pty.Slave(), F_GETFD), 0) << "an inherited descriptor is never closed";
}

TEST(SerialOpen, DevicePath) {
  PtyPair pty;
  ScopedEnv env("HATCHWORK_COM2", pty.SlavePath());
  // Counted once the pty exists, so its descriptors are in both counts and only what Open adds can
  // make a difference.
  const int before = OpenFdCount();
  Serial line;
  uint16_t irq = 0;
  OpenCom2(line, irq);
  ASSERT_TRUE(line.IsOpen());
  EXPECT_EQ(line.Description(), pty.SlavePath());
  EXPECT_FALSE(line.KeepOpenOnRefresh());
  ExpectRoundTrip(line, pty);
  line.Close();
  EXPECT_EQ(OpenFdCount(), before) << "the device it opened is closed again";
}

TEST(SerialOpen, UnavailableLineIsError68NamingIt) {
  struct Case {
    int16_t port;
    const char* env;  // nullptr: variable unset
    const char* named;
  };
  hwtest::TempDir dir(false);
  dir.Write("notes.txt", "keep me\r\n");
  // The table keeps a bare pointer into this string, so it has to outlive the loop.
  const std::string file = dir.File("notes.txt");
  // Port 99 has no mapping, so Open falls back to the device numbered one lower, /dev/ttyS98.
  const Case cases[] = {
      {2, "/nonexistent/ttyQ9", "/nonexistent/ttyQ9"},
      {2, file.c_str(), file.c_str()},
      {2, "fd:987", "fd:987"},
      {2, "fd:x1", "fd:x1"},
      {99, nullptr, "/dev/ttyS98"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const std::string var = "HATCHWORK_COM" + std::to_string(c.port);
    ScopedEnv env(var.c_str(), c.env ? c.env : "");
    // Has to follow ScopedEnv, which has just set the variable; the other way round, Open would
    // find it set.
    if (!c.env) unsetenv(var.c_str());
    Serial line;
    uint16_t irq = 0;
    try {
      line.Open(c.port, irq, 0, 0, 0, 3, false);
      ADD_FAILURE() << "opened " << line.Description();
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number, 68);
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
    // A failed Open must leave the object closed, not half open.
    EXPECT_FALSE(line.IsOpen());
  }
  EXPECT_EQ(dir.Read("notes.txt"), "keep me\r\n") << "a regular file is never taken as a line";
}

// Only a descriptor the process was started with is a line: one opened later
// under any number (the door's own terminal, say) is refused, naming it. In a
// child, since the recording holds for the rest of its process.
TEST(SerialOpen, OnlyAGivenDescriptorIsALine) {
  // The order of the steps is the test: one socket pair exists before the recording and the other
  // is made after it. Failures are thrown, since the parent learns of them only through the
  // child's exit status.
  hwtest::RunInChildren(1, [](int) {
    int given[2], later[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, given) != 0) throw std::runtime_error("socketpair");
    RecordInheritedDescriptors();
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, later) != 0) throw std::runtime_error("socketpair");
    for (const int fd : {given[0], later[0]}) {
      const std::string mapping = "fd:" + std::to_string(fd);
      // No ScopedEnv is needed, as the change ends with the child.
      setenv("HATCHWORK_COM2", mapping.c_str(), 1);
      Serial line;
      uint16_t irq = 0;
      try {
        OpenCom2(line, irq);
        // This is not a RuntimeError, so the handler below lets it through and the child exits
        // with status 1.
        if (fd == later[0]) throw std::runtime_error("took " + mapping);
      } catch (const RuntimeError& e) {
        const std::string what = e.what();
        // Only one error is expected: number 68 for the later descriptor, with this wording.
        // Anything else, and any error for the given one, is thrown on.
        if (fd == given[0] || e.number != 68 ||
            what.find(mapping + " (HATCHWORK_COM2): not given to the door") == std::string::npos) {
          throw;
        }
      }
    }
  });
}

// FOSSIL mode looks at the process's own standard input and output, so each case
// runs in a child with them replaced. The child reports the status word, and for
// a terminal whether it was raw while open and cooked again after Close.
TEST(SerialOpen, FossilAnswersOnlyForACallLine) {
  hwtest::TempDir dir(false);
  dir.Write("plain.txt", "not a line\r\n");
  enum Stdin { kPty, kDevNull, kRegularFile, kSocket };
  struct Case {
    const char* name;
    Stdin in;
    bool answers;
  };
  const Case cases[] = {
      {"terminal", kPty, true},
      {"socket", kSocket, true},
      {"/dev/null", kDevNull, false},
      {"regular file", kRegularFile, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPair pty;
    termios cooked{};
    tcgetattr(pty.Slave(), &cooked);
    // Both flags are forced on so that the checks for raw mode and for its undoing have a known
    // start.
    cooked.c_lflag |= ECHO | ICANON;
    tcsetattr(pty.Slave(), TCSANOW, &cooked);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);

    // The result tells which check failed: 1 the status word, 2 IsOpen, 3 a terminal not raw while
    // open, 4 one not cooked after Close.
    const int result = hwtest::InChild([&]() -> int {
      int in = pty.Slave();
      if (c.in == kDevNull) in = open("/dev/null", O_RDONLY);
      if (c.in == kRegularFile) in = open(dir.File("plain.txt").c_str(), O_RDONLY);
      if (c.in == kSocket) in = sv[0];
      dup2(in, 0);
      // For /dev/null and the regular file, output is still the pty, so a terminal on output alone
      // must not count as a call line.
      dup2(c.in == kSocket ? sv[0] : pty.Slave(), 1);
      Serial line;
      // Preset to a value that neither outcome gives, so a word Open left untouched fails in every
      // case.
      uint16_t status = 0x5555;
      line.Open(1, status, 0, 0, 0, 3, true);
      if (status != (c.answers ? 0x1954 : 0)) return 1;
      if (line.IsOpen() != c.answers) return 2;
      if (c.in == kPty) {
        termios t{};
        tcgetattr(0, &t);
        if (t.c_lflag & (ECHO | ICANON)) return 3;
        line.Close();
        tcgetattr(0, &t);
        // Both flags must be back, whereas above either one still set was a failure.
        if ((t.c_lflag & (ECHO | ICANON)) != (ECHO | ICANON)) return 4;
      }
      return 0;
    });
    EXPECT_EQ(result, 0);
    close(sv[0]);
    close(sv[1]);
  }
}

}  // namespace
}  // namespace hw
