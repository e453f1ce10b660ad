#include "support/host_launcher.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

#include "support/child_processes.hpp"
#include "support/tmux_session.hpp"

namespace hwtest {
namespace {

// A TCP connection on the loopback: the caller's end and the door's end.
std::pair<int, int> TcpConnection() {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("no loopback listener");
  }
  const int caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (caller < 0 || connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    throw std::runtime_error("no loopback connection");
  }
  const int door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  if (door < 0) throw std::runtime_error("accept failed");
  return {caller, door};
}

// The settings of a pty fresh from the kernel (cooked, echo), as a host's pty
// library leaves it for the door.
void FreshPtySettings(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  t.c_iflag = ICRNL | IXON | IUTF8;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB)) | CS8 | CREAD;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

HostedDoor::HostedDoor(HostLine line, HostLaunch launch) {
  signal(SIGPIPE, SIG_IGN);  // a caller typing into a closed socket gets EPIPE
  int doorEnd = -1;
  switch (line) {
    case HostLine::kPty:
    case HostLine::kSerialDevice: {
      caller_ = std::make_unique<CallerTerminal>(launch.callerRows, 80);
      doorEnd = caller_->Slave();
      devicePath_ = caller_->SlavePath();
      const winsize size{.ws_row = static_cast<unsigned short>(launch.callerRows),
                         .ws_col = 80,
                         .ws_xpixel = 0,
                         .ws_ypixel = 0};
      ioctl(doorEnd, TIOCSWINSZ, &size);
      if (!launch.ptyPathVariable.empty())
        launch.env.push_back(launch.ptyPathVariable + "=" + devicePath_);
      break;
    }
    case HostLine::kTcpAsStdio:
    case HostLine::kTcpAsDescriptor: {
      const auto [callerEnd, door] = TcpConnection();
      caller_ = CallerTerminal::OnSocket(callerEnd);
      doorEnd = door;
      break;
    }
    case HostLine::kUnixSocketAsStdio: {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        throw std::runtime_error("socketpair failed");
      }
      caller_ = CallerTerminal::OnSocket(pair[0]);
      doorEnd = pair[1];
      break;
    }
  }
  if (line == HostLine::kSerialDevice) {
    launch.env.push_back("HATCHWORK_COM1=" + devicePath_);
  }
  Launch(launch, doorEnd, line);
  // Only the door holds its end of the line from here on: its end closing is
  // then the caller's hang-up, and the door ending leaves the caller EOF.
  if (line == HostLine::kSerialDevice) {
    // The door opens the device by name: our copy of the slave stays until the
    // door has it (its first bytes came), or the pty would hang up before.
    PollUntil([&] { return !caller_->Received().empty(); });
    caller_->CloseSlave();
  } else if (line == HostLine::kPty) {
    caller_->CloseSlave();
  } else {
    close(doorEnd);
  }
}

void HostedDoor::Launch(const HostLaunch& launch, int lineFd, HostLine line) {
  std::vector<std::string> env = ChildEnvironment(launch.env, {"HATCHWORK_", "PCBNODE="});
  std::vector<std::string> args = launch.argv;
  std::vector<char*> argv = ExecPointers(args), envp = ExecPointers(env);
  // The one descriptor above 2 the door is given, -1 for none.
  int descriptor = -1;
  if (line == HostLine::kTcpAsDescriptor) descriptor = launch.descriptor;
  if (line == HostLine::kPty) descriptor = launch.ptyAlsoAt;
  const char* workDir = launch.workDir.c_str();

  pid_ = fork();
  if (pid_ != 0) return;
  // The child: a session of its own, so nothing reaches the suite's terminal.
  setsid();
  const int null = open("/dev/null", O_RDWR);
  int in = null, out = null;
  switch (line) {
    case HostLine::kPty:
      ioctl(lineFd, TIOCSCTTY, 0);
      FreshPtySettings(lineFd);
      in = out = lineFd;
      break;
    case HostLine::kTcpAsStdio:
    case HostLine::kUnixSocketAsStdio:
      in = out = lineFd;
      break;
    case HostLine::kTcpAsDescriptor:
    case HostLine::kSerialDevice:
      break;
  }
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(line == HostLine::kPty ? lineFd : null, STDERR_FILENO);
  if (descriptor > 2) {
    if (lineFd == descriptor) {
      fcntl(lineFd, F_SETFD, 0);  // dup2 onto itself would leave close-on-exec
    } else {
      dup2(lineFd, descriptor);
    }
  }
  // Nothing else of ours reaches the door; the handed-over descriptor stays.
  if (descriptor > 2) {
    if (descriptor > 3) close_range(3, static_cast<unsigned>(descriptor - 1), 0);
    close_range(static_cast<unsigned>(descriptor + 1), ~0U, 0);
  } else {
    close_range(3, ~0U, 0);
  }
  if (chdir(workDir) != 0) _exit(126);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

HostedDoor::~HostedDoor() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void HostedDoor::Signal(int sig) {
  if (pid_ > 0 && !status_) kill(pid_, sig);
}

std::optional<int> HostedDoor::WaitForExit() {
  if (!status_) status_ = WaitForChild(pid_);
  return status_;
}

testing::AssertionResult PlayOneRound(CallerTerminal& caller, const std::string& rightAnswer) {
  if (auto r = caller.WaitForReceived("Your choice please"); !r) return r;
  caller.Type("Y\r");
  if (auto r = caller.WaitForText(23, "Press (ENTER) to Continue"); !r) return r;
  caller.Type("\r");
  if (auto r = caller.WaitForText(4, "Welcome To Gloam-Strider Trivia"); !r) return r;
  caller.Type("1\r");
  if (auto r = caller.WaitForText(21, "YOUR ANSWER =====>"); !r) return r;
  caller.Type(rightAnswer + "\r");
  if (auto r = caller.WaitForText(19, "CORRECT"); !r) return r;
  if (auto r = caller.WaitForText(20, "No. 2"); !r) return r;
  caller.Type("E\r");
  if (auto r = caller.WaitForText(11, "Would you like to see the Top Ten List?"); !r) return r;
  caller.Type("N");
  return testing::AssertionSuccess();
}

}  // namespace hwtest
