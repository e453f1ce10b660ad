// The line over file descriptors: a tty (serial port or pty), a socket or pipes.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.hpp"
#include "platform/unique_fd.hpp"
#include "serial/line_registry.hpp"
#include "serial/line_settings.hpp"
#include "serial/serial.hpp"

namespace hw {
namespace {

bool HasModemLines(int fd) {
  int bits = 0;
  return ioctl(fd, TIOCMGET, &bits) == 0;
}

bool SameTerminal(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// One descriptor of the line and what it was like before we touched it.
struct Side {
  int fd = -1;
  int fileFlags = -1;  // -1: flags unknown, left alone
  bool hasTio = false;
  termios tio{};
  int slot = -1;
};

class FdLine final : public LineBackend {
 public:
  FdLine(int inFd, int outFd, bool ownFds, bool keepOnRefresh, int16_t flow)
      : own_(ownFds), keep_(keepOnRefresh) {
    in_.fd = inFd;
    out_.fd = outFd;
    twoFds_ = outFd != inFd;
    oneObject_ = !twoFds_ || SameTerminal(inFd, outFd);
    modem_ = HasModemLines(inFd);
    struct stat st {};
    telnet_ = fstat(outFd, &st) == 0 && S_ISSOCK(st.st_mode);
    // Every screen goes out as it is written: Nagle's algorithm would hold a
    // short write back until the previous one is acknowledged. Fails harmlessly
    // on a socket that is not TCP.
    if (telnet_) {
      const int on = 1;
      setsockopt(outFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    // Take every original before changing anything: fd 0 and fd 1 often share
    // one terminal and one open file description.
    Save(in_);
    if (twoFds_) {
      Save(out_);
      if (in_.hasTio && out_.hasTio && SameTerminal(inFd, outFd)) out_.hasTio = false;
    }
    Apply(in_, flow);
    if (twoFds_) Apply(out_, flow);
  }
  ~FdLine() override { Restore(); }

  int InFd() const override { return in_.fd; }
  int OutFd() const override { return out_.fd; }
  bool Telnet() const override { return telnet_; }
  bool KeepOpenOnRefresh() const override { return keep_; }
  // A pty, a socket or a pipe reports its hang-up to poll() and to read and
  // write; only a port with modem lines has a carrier to ask for.
  // Two descriptors count only when they are one object (a socket or a
  // terminal handed as both): the wait polls the input side alone.
  bool HangUpShowsInPoll() const override { return !modem_ && oneObject_; }

  bool CarrierPresent() override {
    if (restored_) return false;
    if (modem_) {
      int bits = 0;
      return ioctl(in_.fd, TIOCMGET, &bits) == 0 && (bits & TIOCM_CAR) != 0;
    }
    // POLLHUP, POLLERR and POLLNVAL are reported without being asked for;
    // POLLRDHUP is how a TCP peer's close shows while its data is still unread.
    pollfd fds[2] = {{in_.fd, POLLRDHUP, 0}, {out_.fd, 0, 0}};
    if (poll(fds, twoFds_ ? 2 : 1, 0) <= 0) return true;
    for (const pollfd& p : fds) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) return false;
    }
    return true;
  }

  void Restore() override {
    if (restored_) return;
    restored_ = true;
    if (twoFds_) Release(out_);
    Release(in_);
  }

 private:
  static void Save(Side& s) {
    s.fileFlags = fcntl(s.fd, F_GETFL);
    s.hasTio = isatty(s.fd) && tcgetattr(s.fd, &s.tio) == 0;
  }

  void Apply(Side& s, int16_t flow) {
    if (s.hasTio) {
      termios raw = s.tio;
      MakeRaw(raw, flow, modem_);
      tcsetattr(s.fd, TCSANOW, &raw);
    }
    if (s.fileFlags >= 0) fcntl(s.fd, F_SETFL, s.fileFlags | O_NONBLOCK);
    s.slot = RegisterLine(s.fd, s.hasTio ? &s.tio : nullptr, s.fileFlags >= 0 ? s.fileFlags : 0);
  }

  void Release(Side& s) {
    UnregisterLine(s.slot);
    if (s.hasTio) tcsetattr(s.fd, TCSANOW, &s.tio);
    if (s.fileFlags >= 0) fcntl(s.fd, F_SETFL, s.fileFlags);
    if (own_ && s.fd > 2) close(s.fd);
  }

  Side in_, out_;
  bool twoFds_ = false;
  bool oneObject_ = true;
  bool own_;
  bool keep_;
  bool modem_ = false;
  bool telnet_ = false;
  bool restored_ = false;
};

}  // namespace

std::unique_ptr<LineBackend> MakeFdBackend(int inFd, int outFd, bool ownFds, bool keepOnRefresh,
                                           int16_t flow) {
  return std::make_unique<FdLine>(inFd, outFd, ownFds, keepOnRefresh, flow);
}

std::unique_ptr<LineBackend> MakeTtyBackend(const std::string& devicePath, int16_t flow) {
  // O_NONBLOCK: opening a serial port must not wait for the carrier.
  UniqueFd fd(open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    throw RuntimeError(kErrDeviceUnavailable, 0,
                       "Device unavailable: " + devicePath + ": " + std::strerror(errno));
  }
  // Opened read-write, a regular file would have the door's output written over
  // its contents: only a device, a FIFO or a socket can be a line.
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 ||
      !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    throw RuntimeError(kErrDeviceUnavailable, 0,
                       "Device unavailable: " + devicePath + ": not a device");
  }
  auto line = std::make_unique<FdLine>(fd.get(), fd.get(), true, false, flow);
  fd.release();  // the line closes it
  return line;
}

}  // namespace hw
