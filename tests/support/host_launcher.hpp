#pragma once
// The door started the way a BBS host starts it, for the tests of the host
// guides: a new session (setsid) with the caller's line handed over as that
// host hands it, the caller a real terminal emulator (libvterm) at the other
// end. Only system calls run between fork and exec: the caller's thread runs.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/caller_terminal.hpp"

namespace hwtest {

enum class HostLine {
  kPty,                // a fresh pty as the controlling terminal and standard I/O
                       // (ENiGMA's node-pty, Synchronet's and Mystic's stdio doors)
  kTcpAsStdio,         // the TCP connection as standard input and output
                       // (systemd Accept=yes, inetd, xinetd)
  kUnixSocketAsStdio,  // a socket pair as standard input and output (socat EXEC)
  kTcpAsDescriptor,    // the TCP connection as descriptor N, standard I/O /dev/null
                       // (Synchronet's socket doors)
  kSerialDevice,       // a pty standing in for the serial port, opened by the door
                       // by its name; standard I/O /dev/null
};

struct HostLaunch {
  std::vector<std::string> argv{};  // argv[0] is a path, run as it is
  std::string workDir{};
  std::vector<std::string> env{};  // NAME=value over the suite's environment
  int descriptor = 3;              // for kTcpAsDescriptor
  // kPty: the pty handed at this descriptor too (-1: only as standard I/O), the
  // variable set to its path (HATCHWORK_COMn), the size of the caller's screen.
  int ptyAlsoAt = -1;
  std::string ptyPathVariable{};
  int callerRows = 24;
};

class HostedDoor {
 public:
  HostedDoor(HostLine line, HostLaunch launch);
  ~HostedDoor();  // a door still running is killed
  HostedDoor(const HostedDoor&) = delete;
  HostedDoor& operator=(const HostedDoor&) = delete;

  CallerTerminal& Caller() { return *caller_; }
  // The path of the serial stand-in (kSerialDevice), for HATCHWORK_COMn.
  const std::string& DevicePath() const { return devicePath_; }
  bool Started() const { return pid_ > 0; }
  // The host's direct child (the door, when argv[0] is the door itself).
  pid_t Pid() const { return pid_; }
  // A signal to the host's direct child (as ENiGMA sends SIGHUP at hang-up).
  void Signal(int sig);
  // The exit status once ended (128 + the signal that ended it).
  std::optional<int> WaitForExit();

 private:
  void Launch(const HostLaunch& launch, int lineFd, HostLine line);

  std::unique_ptr<CallerTerminal> caller_;
  std::string devicePath_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The caller's side of a BBS call played through: the ANSI question, the
// opening screen, one question answered right, E, no top ten.
testing::AssertionResult PlayOneRound(CallerTerminal& caller, const std::string& rightAnswer);

}  // namespace hwtest
