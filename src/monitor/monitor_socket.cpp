#include "monitor/monitor_socket.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/env_settings.hpp"
#include "platform/numbers.hpp"
#include "platform/scope_guard.hpp"
#include "platform/unique_fd.hpp"

namespace hw {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kSocketMode = 0600;
constexpr int kListenBacklog = 8;
constexpr std::string_view kPrefix = "node", kSuffix = ".sock";
// The other nodes' socket of the same node, beside it.
constexpr std::string_view kPeerPrefix = "peer";

std::string OctalMode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The folder must be a real directory (not a link to one) of this user, closed
// to everyone else; a folder of ours with wider rights is closed. Checked and
// closed on one descriptor, which the socket's work then goes through: a folder
// put in its place meanwhile is never the one used. -1 with the reason in *why.
int PrepareFolder(const std::string& folder, std::string* why) {
  if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    *why = folder + ": " + std::strerror(errno);
    return -1;
  }
  UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!dir.valid() || fstat(dir.get(), &st) != 0 || st.st_uid != geteuid()) {
    *why = folder + ": not a folder of this user";
    return -1;
  }
  if ((st.st_mode & 0777) != kFolderMode && fchmod(dir.get(), kFolderMode) != 0) {
    *why = folder + ": " + std::strerror(errno);
    return -1;
  }
  return dir.release();
}

// The name inside the folder, reached through its descriptor.
std::string ThroughFolder(int dir, std::string_view name) {
  return "/proc/self/fd/" + std::to_string(dir) + "/" + std::string(name);
}

// A connected socket of the type to the path; -1 with errno set when it fails.
// flags: SOCK_NONBLOCK where a full backlog must not hold the caller up.
int ConnectTo(const std::string& path, int type, int flags = 0) {
  sockaddr_un addr{};
  if (!FillAddress(path, addr)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  UniqueFd fd(socket(AF_UNIX, type | flags | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return -1;
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    const int saved = errno;
    fd.reset();
    errno = saved;
    return -1;
  }
  return fd.release();
}

// A socket nobody answers on is what a door that ended without cleaning up
// leaves; anything else at the path (a live door, a file) is left alone.
bool ClearStaleSocket(int dir, const std::string& name, const std::string& path, int type,
                      std::string* why) {
  struct stat st {};
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISSOCK(st.st_mode)) {
    *why = path + ": not a socket";
    return false;
  }
  if (UniqueFd(ConnectTo(ThroughFolder(dir, name), type)).valid()) {
    *why = path + ": another door is serving this node";
    return false;
  }
  if (errno != ECONNREFUSED || unlinkat(dir, name.c_str(), 0) != 0) {
    *why = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

int BindAndListen(int dir, const std::string& name, const std::string& path, int type,
                  std::string* why) {
  sockaddr_un addr{};
  FillAddress(ThroughFolder(dir, name), addr);
  UniqueFd fd(socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid()) {
    *why = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  // The socket is born owner-only; the folder already keeps others out.
  const mode_t oldMask = umask(0777 & ~kSocketMode);
  const bool bound = bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  umask(oldMask);
  if (!bound || fchmodat(dir, name.c_str(), kSocketMode, 0) != 0 ||
      listen(fd.get(), kListenBacklog) != 0) {
    *why = path + ": " + std::strerror(errno);
    return -1;
  }
  return fd.release();
}

bool PeerIsUs(uid_t uid) { return uid == geteuid() || uid == 0; }

}  // namespace

std::string MonitorFolder() { return SettingOr("HATCHWORK_MONITOR_DIR", "monitor"); }

std::string MonitorSocketPath(const std::string& folder, int node) {
  return folder + "/" + std::string(kPrefix) + PlainNumber(node) + std::string(kSuffix);
}

std::string PeerSocketPath(const std::string& folder, int node) {
  return folder + "/" + std::string(kPeerPrefix) + PlainNumber(node) + std::string(kSuffix);
}

namespace {

// The node's socket of the type under name in the folder, a stale one replaced.
int ListenOn(const std::string& folder, const std::string& name, int type, std::string* why) {
  const std::string path = folder + "/" + name;
  sockaddr_un addr{};
  if (!FillAddress(path, addr)) {
    *why = path + ": the path is too long for a socket";
    return -1;
  }
  const UniqueFd dir(PrepareFolder(folder, why));
  if (!dir.valid()) return -1;
  return ClearStaleSocket(dir.get(), name, path, type, why)
             ? BindAndListen(dir.get(), name, path, type, why)
             : -1;
}

std::vector<int> SocketNodes(const std::string& folder, std::string_view prefix) {
  std::vector<int> nodes;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return nodes;
  const ScopeExit closeDir([dir] { closedir(dir); });
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() + kSuffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(kSuffix)) {
      continue;
    }
    const std::string_view digits =
        name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        digits.size() > 5) {
      continue;
    }
    nodes.push_back(TextToInt32(digits));
  }
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

}  // namespace

int ListenForMonitors(const std::string& folder, int node, std::string* why) {
  return ListenOn(folder, std::string(kPrefix) + PlainNumber(node) + std::string(kSuffix),
                  SOCK_STREAM, why);
}

int ListenForPeers(const std::string& folder, int node, std::string* why) {
  return ListenOn(folder, std::string(kPeerPrefix) + PlainNumber(node) + std::string(kSuffix),
                  SOCK_SEQPACKET, why);
}

int ConnectToPeerSocket(const std::string& path) {
  return ConnectTo(path, SOCK_SEQPACKET, SOCK_NONBLOCK);
}

void RemoveStalePeerSocket(const std::string& folder, int node) {
  const UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) return;
  std::string why;
  ClearStaleSocket(dir.get(), std::string(kPeerPrefix) + PlainNumber(node) + std::string(kSuffix),
                   PeerSocketPath(folder, node), SOCK_SEQPACKET, &why);
}

std::vector<int> PeerSocketNodes(const std::string& folder) {
  return SocketNodes(folder, kPeerPrefix);
}

bool PeerMayMonitor(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) {
    return false;
  }
  return PeerIsUs(peer.uid);
}

std::string MonitorFolderProblem(const std::string& folder) {
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) {
    return errno == ENOENT ? "no such folder (no door has served monitors here)"
                           : std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode)) return "not a real folder (a link or a file)";
  if (!PeerIsUs(st.st_uid)) return "belongs to uid " + std::to_string(st.st_uid) + ", not to you";
  if ((st.st_mode & 077) != 0) {
    return "open to others (mode " + OctalMode(st.st_mode) + "): not a door's monitor folder";
  }
  if (access(folder.c_str(), R_OK | X_OK) != 0) {
    return "no right to read it (owner uid " + std::to_string(st.st_uid) + ", mode " +
           OctalMode(st.st_mode) + "): run as the door's user or root";
  }
  return {};
}

std::string MonitorServerProblem(const std::string& path, int fd) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || !PeerIsUs(st.st_uid)) {
    return path + ": not a socket of yours or root's";
  }
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) {
    return path + ": who serves it is unknown";
  }
  if (!PeerIsUs(peer.uid)) {
    return path + ": served by uid " + std::to_string(peer.uid) + ", not by you or root";
  }
  return {};
}

int ConnectToMonitorSocket(const std::string& path) { return ConnectTo(path, SOCK_STREAM); }

std::vector<int> MonitorSocketNodes(const std::string& folder) {
  return SocketNodes(folder, kPrefix);
}

}  // namespace hw
