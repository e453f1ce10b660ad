// The HATCHWORK_* settings and the drop-file path placeholders as any values:
// the input, split at NUL bytes (no environment value holds one), gives the
// COM port and its mapping, then the value of each setting in the order of
// kSettings, then a drop-file path to expand. Each is set with setenv and the
// door's own code takes it: the line's mapping, the charset, the telnet
// filter, the waits, the monitor socket, the syslog socket, the placeholders.
// A COM mapping never reaches a device or a descriptor the fuzzer has open,
// and the monitor and syslog paths are kept inside the scratch folder.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "door/charset_probe.hpp"
#include "door/monitor_start.hpp"
#include "door/open_door.hpp"
#include "fuzz_support.hpp"
#include "platform/env_settings.hpp"
#include "platform/system_log.hpp"
#include "screen/door_wait.hpp"
#include "serial/serial.hpp"

namespace {

constexpr const char* kSettings[] = {
    "HATCHWORK_CHARSET",
    "HATCHWORK_TELNET",
    "HATCHWORK_TELNET_NEGOTIATE",
    "HATCHWORK_ESC_WAIT_MS",
    "HATCHWORK_ENTER_AFTER_KEY_MS",
    "HATCHWORK_MONITOR_DIR",
    "HATCHWORK_SYSLOG_SOCKET",
    "PCBDRIVE",
    "PCBDIR",
    "PCBNODE",
    "WCNODEID",
};
constexpr const char* kNeverOpen = "fd:1000";
constexpr const char* kSyslogName = "log.sock";

// "fd:N" naming a descriptor that is open here (the fuzzer's own output, its
// corpus files) becomes one that never is; every other value stays.
std::string ClosedFd(std::string value) {
  if (!value.starts_with("fd:")) return value;
  int fd = -1;
  const char* end = value.data() + value.size();
  const auto [at, ec] = std::from_chars(value.data() + 3, end, fd);
  if (ec == std::errc() && at == end && fd >= 0 && fcntl(fd, F_GETFD) >= 0) return kNeverOpen;
  return value;
}

// A path inside the scratch folder stays; any other becomes fallback there.
std::string InsideScratch(std::string path, const char* fallback) {
  const std::string& scratch = hwfuzz::Scratch::Get().Path();
  bool inside = !path.starts_with("/") || path.starts_with(scratch + "/");
  for (size_t at = 0; inside && at <= path.size();) {
    const size_t slash = std::min(path.find('/', at), path.size());
    if (path.compare(at, slash - at, "..") == 0) inside = false;
    at = slash + 1;
  }
  return inside ? path : fallback;
}

struct Line {
  Line() {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0) {
      hwfuzz::Fail("socketpair failed");
    }
  }
  int fds[2];  // the door's end, the caller's end
};

void Drain(int fd) {
  char buffer[4096];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

// A syslog daemon's socket in the scratch folder, so that a setting naming it
// is answered.
int ListenAsSyslog() {
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, kSyslogName);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    hwfuzz::Fail("cannot make the syslog socket");
  }
  return fd;
}

void SetOrUnset(const char* name, hwfuzz::Input& in) {
  if (in.Empty()) {
    unsetenv(name);
    return;
  }
  std::string value(in.TakeUntil('\0'));
  if (std::string_view(name) == "HATCHWORK_MONITOR_DIR") value = InsideScratch(value, "monitor");
  if (std::string_view(name) == hw::kSyslogSocketSetting) value = InsideScratch(value, kSyslogName);
  setenv(name, value.c_str(), 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Line line;
  const hwfuzz::Scratch& scratch = hwfuzz::Scratch::Get();
  scratch.Clear();
  hwfuzz::Input in(data, size);
  hwfuzz::LocalDoor local;
  hw::Door& door = local.Door();
  door.session.nodeNumber = static_cast<int16_t>(in.Byte() % 4);
  const auto port = static_cast<int16_t>(in.Byte() % 17);
  const std::string com = "HATCHWORK_COM" + std::to_string(port);
  const std::string mapping = ClosedFd(std::string(in.TakeUntil('\0')));
  setenv(com.c_str(), mapping.c_str(), 1);
  for (const char* name : kSettings) SetOrUnset(name, in);
  const std::string dropPath(in.Rest());

  // The COM mapping: only "fd:" ones are opened (to a descriptor that is not
  // open); a device path or stdio would take a real line.
  if (mapping.starts_with("fd:")) {
    hwfuzz::RunToEnd([&] {
      uint16_t status = 0;
      door.serial.Open(port, status, 0, 0, 0, 0, false);
    });
  }
  setenv(com.c_str(), kNeverOpen, 1);

  hwfuzz::RunToEnd([&] {
    door.serial.OpenWith(hw::MakeFdBackend(line.fds[0], line.fds[0], false, true));
    hw::DetectCharset(door);
  });
  door.serial.Close();
  Drain(line.fds[1]);
  Drain(line.fds[0]);

  for (const char* wait : {"HATCHWORK_ESC_WAIT_MS", "HATCHWORK_ENTER_AFTER_KEY_MS"}) {
    const int ms = hw::MsSetting(wait, 100, 10000);
    hwfuzz::Check(ms >= 0 && ms <= 10000, "a wait outside its limits");
  }

  const int syslog = ListenAsSyslog();
  hw::SendToSystemLog("zqtrivia[1]", dropPath);
  close(syslog);

  hwfuzz::RunToEnd([&] { hw::ServeMonitors(door); });
  hwfuzz::RunToEnd([&] { (void)hw::ExpandDropFilePath(dropPath); });
  local.CheckCursor();
  return 0;
}
