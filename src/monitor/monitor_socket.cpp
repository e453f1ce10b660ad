#include "monitor/monitor_socket.hpp"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/env_settings.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kSocketMode = 0600;
constexpr int kListenBacklog = 8;
constexpr std::string_view kPrefix = "node", kSuffix = ".sock";

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The folder must be a real directory (not a link to one) of this user, closed
// to everyone else; a folder of ours with wider rights is closed.
bool PrepareFolder(const std::string& folder, std::string* why) {
  if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    *why = folder + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    *why = folder + ": not a folder of this user";
    return false;
  }
  if ((st.st_mode & 0777) != kFolderMode && chmod(folder.c_str(), kFolderMode) != 0) {
    *why = folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// A socket nobody answers on is what a door that ended without cleaning up
// leaves; anything else at the path (a live door, a file) is left alone.
bool ClearStaleSocket(const std::string& path, std::string* why) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISSOCK(st.st_mode)) {
    *why = path + ": not a socket";
    return false;
  }
  const int probe = ConnectToMonitorSocket(path);
  if (probe >= 0) {
    close(probe);
    *why = path + ": another door is serving this node";
    return false;
  }
  if (errno != ECONNREFUSED || unlink(path.c_str()) != 0) {
    *why = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

std::string MonitorFolder() {
  return SettingOr("HATCHWORK_MONITOR_DIR", "monitor");
}

std::string MonitorSocketPath(const std::string& folder, int node) {
  return folder + "/" + std::string(kPrefix) + PlainNumber(node) + std::string(kSuffix);
}

int ListenForMonitors(const std::string& folder, int node, std::string* why) {
  const std::string path = MonitorSocketPath(folder, node);
  sockaddr_un addr{};
  if (!FillAddress(path, addr)) {
    *why = path + ": the path is too long for a socket";
    return -1;
  }
  if (!PrepareFolder(folder, why) || !ClearStaleSocket(path, why)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *why = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  // The socket is born owner-only; the folder already keeps others out.
  const mode_t oldMask = umask(0777 & ~kSocketMode);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  umask(oldMask);
  if (!bound || chmod(path.c_str(), kSocketMode) != 0 || listen(fd, kListenBacklog) != 0) {
    *why = path + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

bool PeerMayMonitor(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) {
    return false;
  }
  return peer.uid == geteuid() || peer.uid == 0;
}

int ConnectToMonitorSocket(const std::string& path) {
  sockaddr_un addr{};
  if (!FillAddress(path, addr)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

std::vector<int> MonitorSocketNodes(const std::string& folder) {
  std::vector<int> nodes;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return nodes;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix)) {
      continue;
    }
    const std::string_view digits =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        digits.size() > 5) {
      continue;
    }
    nodes.push_back(TextToInt32(digits));
  }
  closedir(dir);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

}  // namespace hw
