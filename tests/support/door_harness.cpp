#include "support/door_harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "console/cell_screen.hpp"
#include "platform/errors.hpp"
#include "serial/serial.hpp"

namespace hwtest {
namespace {

// How long the door's bytes may take to cross the pty after its write returned.
constexpr int kCrossingMs = 1;
// How long typed bytes or answers may take to reach the door's side.
constexpr int kDeliveryMs = 1000;
constexpr int kAnswerDeliveryMs = 200;

void MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
}

bool WaitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0 && (p.revents & POLLIN);
}

// Writes all of bytes to a non-blocking descriptor, waiting while it is full.
void WriteToCaller(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, kDeliveryMs) <= 0) return;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

}  // namespace

void WriteStandInGameFiles(const TempDir& dir) {
  dir.Write("SYSOP.CFG", "ANSI.BLT\r\nPLAIN.BLT\r\nx\r\nx\r\nx\r\nx\r\n");
  for (const char* screen : {"0001.DAT", "0002.DAT", "0005.DAT", "0006.DAT", "0009.DAT"}) {
    dir.Write(screen, std::string("[") + screen + "]");
  }
  dir.Write("HELP.DAT", "HELP\r\n");
  dir.Write("ZQ.DAT", "");
}

void WriteStandInInstallation(const TempDir& dir, const std::string& caller, int minutes) {
  dir.Write("DOOR.SYS", JoinLines(DoorSysLines(caller, minutes, true), "\n"));
  dir.Write("DOOR.CFG", "DOOR.SYS\r\nTHE TEST BBS\r\nSAM\r\nSYSOP\r\n");
  WriteStandInGameFiles(dir);
}

std::vector<std::string> DoorSysLines(const std::string& userName, int minutes, bool ansi) {
  return {
      "COM1:",
      "38400",
      "8",
      "1",
      "38400",
      "Y",
      "N",
      "N",
      "N",
      userName,
      "SPRINGFIELD",
      "555-0100",
      "555-0101",
      "SECRET",
      "100",
      "12",
      "03/20/26",
      std::to_string(minutes * 60),
      std::to_string(minutes),
      ansi ? "GR" : "NG",
      "23",
      "N",
      "1,2,3",
      "2",
      "12/31/99",
      "7",
      "Z",
      "4",
      "9",
      "120",
      "2048",
      "01/02/70",
      "C:\\BBS\\MAIN\\",
      "C:\\BBS\\GEN\\",
      "SAM SYSOP",
      "JD",
      "02:00",
      "Y",
      "Y",
      "Y",
      "7",
      "0",
      "03/19/26",
      "14:00",
      "20:15",
      "99",
      "1",
      "500",
      "900",
      "A regular",
      "3",
      "2",
  };
}

// The door's clock: the fake clock's time, but before a wait lets time move on,
// the caller's terminal has taken in what the door sent and answered it.
class DoorHarness::SettlingClock final : public hw::Clock {
 public:
  explicit SettlingClock(DoorHarness& harness) : harness_(harness) {}
  hw::LocalTime Now() override { return harness_.clock_.Now(); }
  int64_t SteadyMs() override { return harness_.clock_.SteadyMs(); }
  int Wait(std::span<pollfd> fds, int timeoutMs) override {
    if (timeoutMs != 0) harness_.Settle();
    return harness_.clock_.Wait(fds, timeoutMs);
  }

 private:
  DoorHarness& harness_;
};

DoorHarness::DoorHarness(hw::LocalTime start) : clock_(start) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // Only this process uses the pty: a program a test starts must not keep the
  // caller's side open (the door would never see the caller hang up).
  for (int fd : {master_, slave_}) fcntl(fd, F_SETFD, FD_CLOEXEC);
  MakeRaw(master_);
  MakeRaw(slave_);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Packet mode: each read of the master is a status byte (output stopped or
  // started by the line's flow control, queues flushed) or 0 and the data.
  int packet = 1;
  ioctl(master_, TIOCPKT, &packet);
  setenv("HATCHWORK_COM1", ("fd:" + std::to_string(slave_)).c_str(), 1);

  auto keys = std::make_unique<hw::ScriptedTerminal>();
  keys_ = keys.get();
  doorClock_ = std::make_unique<SettlingClock>(*this);
  door_ = std::make_unique<hw::Door>(*doorClock_, std::move(keys));
  screen_ = std::make_unique<VtermScreen>(24, 80);

  if (pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  drain_ = std::thread(&DoorHarness::Drain, this);
}

DoorHarness::~DoorHarness() {
  StopDrain();
  door_.reset();
  for (int fd : {master_, slave_, stopPipe_[0], stopPipe_[1]}) {
    if (fd >= 0) close(fd);
  }
  unsetenv("HATCHWORK_COM1");
}

void DoorHarness::StopDrain() {
  if (!drain_.joinable()) return;
  const char stop = 1;
  [[maybe_unused]] ssize_t n = write(stopPipe_[1], &stop, 1);
  drain_.join();
}

void DoorHarness::Drain() {
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      std::lock_guard lock(mu_);
      TakeFromCaller();
    } else if (fds[0].revents) {
      // No slave left open to read from; wait for the stop rather than spin.
      poll(&fds[1], 1, -1);
      return;
    }
  }
}

void DoorHarness::TakeFromCaller() {
  if (master_ < 0) return;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (buf[0] != TIOCPKT_DATA) {
      if (buf[0] & (TIOCPKT_STOP | TIOCPKT_START)) {
        outputStopped_ = (buf[0] & TIOCPKT_STOP) != 0;
        flowChanged_.notify_all();
      }
      continue;
    }
    const std::string_view bytes(buf + 1, static_cast<size_t>(n - 1));
    received_.append(bytes);
    screen_->Feed(bytes);
    const std::string answers = screen_->TakeAnswers();
    if (!answers.empty()) {
      WriteToCaller(master_, answers);
      WaitReadable(slave_, kAnswerDeliveryMs);
    }
  }
}

void DoorHarness::Settle() {
  if (master_ < 0) return;
  WaitReadable(master_, kCrossingMs);
  std::lock_guard lock(mu_);
  TakeFromCaller();
}

void DoorHarness::OpenLine() {
  door_->serial.OpenWith(hw::MakeFdBackend(slave_, slave_, false, true));
}

void DoorHarness::CallerTypes(const std::string& bytes) {
  if (master_ < 0) return;
  // A lone Ctrl-S or Ctrl-Q that the line's flow control takes never reaches
  // the door: it has arrived once the pty says the output stopped or started.
  termios line{};
  const bool flowKey = bytes.size() == 1 && tcgetattr(slave_, &line) == 0 &&
                       (line.c_iflag & IXON) &&
                       (bytes[0] == static_cast<char>(line.c_cc[VSTOP]) ||
                        bytes[0] == static_cast<char>(line.c_cc[VSTART]));
  WriteToCaller(master_, bytes);
  if (!flowKey) {
    WaitReadable(slave_, kDeliveryMs);
    return;
  }
  const bool stop = bytes[0] == static_cast<char>(line.c_cc[VSTOP]);
  std::unique_lock lock(mu_);
  flowChanged_.wait_for(lock, std::chrono::milliseconds(kDeliveryMs),
                        [&] { return outputStopped_ == stop; });
}

void DoorHarness::CallerTypesAt(int64_t atMs, const std::string& bytes) {
  clock_.At(atMs, [this, bytes] { CallerTypes(bytes); });
}

void DoorHarness::SysopKeyAt(int64_t atMs, const std::string& keyText) {
  clock_.At(atMs, [this, keyText] { keys_->PushKey(keyText); });
}

void DoorHarness::HangUpAt(int64_t atMs) {
  clock_.At(atMs, [this] { HangUp(); });
}

void DoorHarness::HangUp() {
  if (master_ < 0) return;
  Settle();
  StopDrain();
  std::lock_guard lock(mu_);
  close(master_);
  master_ = -1;
}

std::string DoorHarness::CallerReceived() {
  Settle();
  std::lock_guard lock(mu_);
  return received_;
}

VtermScreen& DoorHarness::Screen() {
  Settle();
  return *screen_;
}

std::string DoorHarness::LocalText(int row, int col, int len) const {
  std::string text;
  for (int c = col; c < col + len && c <= hw::CellScreen::kCols; ++c) {
    text += static_cast<char>(door_->local.Cells().At(row, c).ch);
  }
  return text;
}

std::string DoorHarness::LocalRow(int row) const {
  const std::string text = LocalText(row, 1, hw::CellScreen::kCols);
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

int DoorHarness::Run(const std::function<void()>& body) {
  try {
    body();
  } catch (const hw::DoorExit& exit) {
    return exit.exitCode;
  }
  return -1;
}

std::string DoorHarness::WriteDoorSysSetup(const std::string& userName, int minutes, bool ansi) {
  dir_.Write("DOOR.SYS", JoinLines(DoorSysLines(userName, minutes, ansi)));
  dir_.Write("DOOR.CFG", JoinLines({"DOOR.SYS", "THE TEST BBS", "SAM", "SYSOP"}));
  return "DOOR.CFG";
}

}  // namespace hwtest
