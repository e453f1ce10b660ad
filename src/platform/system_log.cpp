/*
 * Delivers one line to the local syslog socket and reports whether it was handed over. The socket
 * path comes from a setting or the default, the message is formatted once, and the same bytes are
 * tried over a datagram socket and then, if that fails, over a stream socket. Each attempt opens
 * its own descriptor, which its owner closes on return.
 */
#include "platform/system_log.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/env_settings.hpp"
#include "platform/unique_fd.hpp"

namespace hw {
namespace {

constexpr int kUserError = 1 * 8 + 3;  // LOG_USER | LOG_ERR
constexpr const char* kDefaultSocket = "/dev/log";

// "<11>Mar 20 14:05:09 ident[pid]: line", the form syslog(3) sends.
std::string Message(std::string_view ident, std::string_view line) {
  char stamp[32] = "";
  const time_t now = time(nullptr);
  tm local{};
  // If the local time cannot be had, the stamp stays empty and the line is still sent.
  if (localtime_r(&now, &local) != nullptr) strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
  std::string text = "<" + std::to_string(kUserError) + ">" + stamp + " ";
  text.append(ident);
  text += "[" + std::to_string(getpid()) + "]: ";
  text.append(line);
  return text;
}

bool SendOver(int type, const sockaddr_un& addr, const std::string& message) {
  const UniqueFd socketFd(socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
  const int fd = socketFd.get();
  if (fd < 0) return false;
  bool sent = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  // A stream socket takes the message with its end marked by a NUL.
  const size_t length = message.size() + (type == SOCK_STREAM ? 1 : 0);
  while (sent) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that could end
    // the process. The extra stream byte is the NUL that c_str() guarantees.
    const ssize_t n = send(fd, message.c_str(), length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A partial send counts as failure.
    sent = n == static_cast<ssize_t>(length);
    break;
  }
  return sent;
}

}  // namespace

bool SendToSystemLog(std::string_view ident, std::string_view line) {
  const std::string path = SettingOr(kSyslogSocketSetting, kDefaultSocket);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Equal length is refused too, since strcpy also needs room for the NUL.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::strcpy(addr.sun_path, path.c_str());
  const std::string message = Message(ident, line);
  return SendOver(SOCK_DGRAM, addr, message) || SendOver(SOCK_STREAM, addr, message);
}

}  // namespace hw
