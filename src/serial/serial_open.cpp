// Which line Serial::Open takes: the door's standard input and output (FOSSIL
// mode), or the device mapped to COMn (direct mode).
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/env_settings.hpp"
#include "platform/errors.hpp"
#include "platform/inherited_fds.hpp"
#include "serial/line_settings.hpp"
#include "serial/serial.hpp"

namespace hw {
namespace {

constexpr uint16_t kFossilAnswers = 0x1954;

// A descriptor that can carry a call: one the door was given, a terminal, a
// socket or a pipe.
bool CanCarryCall(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !WasInherited(fd)) return false;
  return isatty(fd) || S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode);
}

bool IsOpenFd(int fd) { return fcntl(fd, F_GETFD) >= 0; }

constexpr std::string_view kUnavailable = "Device unavailable: ";

// The error of a line that cannot be had; its detail, for the sysop's screen,
// names the device.
[[noreturn]] void Unavailable(int16_t number, const std::string& what) {
  RuntimeError e(number, 0, std::string(kUnavailable) + what);
  e.detail = what;
  throw e;
}

[[noreturn]] void Unavailable(const std::string& what, int err) {
  Unavailable(kErrDeviceUnavailable, what + ": " + std::strerror(err));
}

// Only a descriptor the door was started with is a line it may take.
void RequireGiven(int fd, const std::string& what) {
  if (!IsOpenFd(fd)) Unavailable(what, EBADF);
  if (!WasInherited(fd)) Unavailable(kErrDeviceUnavailable, what + ": not given to the door");
}

// "fd:N" -> N, or -1 when the text after "fd:" is not a plain number.
int ParseFdMapping(std::string_view mapping) {
  mapping.remove_prefix(3);
  int fd = -1;
  auto [end, ec] = std::from_chars(mapping.data(), mapping.data() + mapping.size(), fd);
  if (ec != std::errc() || end != mapping.data() + mapping.size() || fd < 0) return -1;
  return fd;
}

void ApplyLineFormat(int fd, int16_t dataBits, int16_t parity, int32_t rate) {
  if (dataBits == 0 && parity == 0 && rate == 0) return;
  termios t{};
  if (!isatty(fd) || tcgetattr(fd, &t) != 0) return;
  SetLineFormat(t, dataBits, parity, rate);
  tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

void Serial::Open(int16_t port, uint16_t& statusOrIrq, int16_t dataBits, int16_t parity,
                  int32_t rate, int16_t flow, bool fossil) {
  Close();
  InstallLineSignals();
  if (fossil) {
    OpenFossil(statusOrIrq, flow);
  } else {
    OpenDirect(port, flow);  // the interrupt word has no use on Linux
  }
  if (!backend_) return;
  ApplyLineFormat(backend_->InFd(), dataBits, parity, rate);
  StartTelnet();
}

void Serial::OpenFossil(uint16_t& status, int16_t flow) {
  status = 0;
  if (!CanCarryCall(0) || !CanCarryCall(1)) return;
  backend_ = MakeFdBackend(0, 1, false, true, flow);
  description_ = "standard input/output";
  status = kFossilAnswers;
}

void Serial::OpenDirect(int16_t port, int16_t flow) {
  const std::string com = "COM" + std::to_string(port);
  const std::string var = ComPortSettingName(port);
  const char* value = ComPortSetting(port);
  const std::string_view mapping = value ? std::string_view(value) : lineChoice_;

  if (mapping == "stdio") {
    const std::string what = "standard input/output (" + var + ")";
    for (const int fd : {0, 1}) RequireGiven(fd, what);
    backend_ = MakeFdBackend(0, 1, false, true, flow);
    description_ = "standard input/output";
  } else if (mapping.starts_with("fd:")) {
    const int fd = ParseFdMapping(mapping);
    if (fd < 0) Unavailable(std::string(mapping) + " (" + var + ")", EINVAL);
    RequireGiven(fd, std::string(mapping) + " (" + var + ")");
    backend_ = MakeFdBackend(fd, fd, false, true, flow);
    description_ = std::string(mapping);
  } else {
    std::string path(mapping);
    if (path.empty()) {
      if (port < 1) Unavailable(com, ENODEV);
      path = "/dev/ttyS" + std::to_string(port - 1);
    }
    try {
      backend_ = MakeTtyBackend(path, flow);
    } catch (const RuntimeError& e) {
      std::string what = e.what();
      if (what.starts_with(kUnavailable)) what.erase(0, kUnavailable.size());
      Unavailable(e.number, what + " (" + com + ")");
    }
    description_ = path;
  }
}

}  // namespace hw
