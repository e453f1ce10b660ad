/*
 * Takes a snapshot of the open descriptors, keeping the device and inode behind each number, and
 * answers later queries by running fstat again and comparing. The snapshot sits in two file-level
 * variables with no lock, so a recording must not overlap a query.
 */
#include "platform/inherited_fds.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/scope_guard.hpp"

namespace hw {
namespace {

// The number alone proves nothing: once 5 is closed, the next open may get 5 for another file.
struct Given {
  int fd;
  dev_t dev;
  ino_t ino;
};

// Without /proc the numbers up to this are tried one by one.
constexpr int kHighestProbed = 1024;

bool recorded = false;
std::vector<Given> given;

void Note(int fd) {
  struct stat st {};
  if (fstat(fd, &st) == 0) given.push_back({fd, st.st_dev, st.st_ino});
}

bool StillSame(const Given& g) {
  struct stat st {};
  return fstat(g.fd, &st) == 0 && st.st_dev == g.dev && st.st_ino == g.ino;
}

}  // namespace

void RecordInheritedDescriptors() {
  given.clear();
  recorded = true;
  if (DIR* dir = opendir("/proc/self/fd")) {
    const ScopeExit closeDir([dir] { closedir(dir); });
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
      char* end = nullptr;
      const long fd = std::strtol(entry->d_name, &end, 10);
      // Passes over "." and "..", and the descriptor of this listing, which closes on return.
      if (end == entry->d_name || *end != '\0' || fd == own) continue;
      Note(static_cast<int>(fd));
    }
    return;
  }
  for (int fd = 0; fd <= kHighestProbed; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) Note(fd);
  }
}

bool WasInherited(int fd) {
  // Tells "never recorded" apart from a recording that found nothing open, where the answer is
  // false.
  if (!recorded) return true;
  return std::any_of(given.begin(), given.end(),
                     [fd](const Given& g) { return g.fd == fd && StillSame(g); });
}

std::vector<int> InheritedDescriptors() {
  std::vector<int> fds;
  for (const Given& g : given) {
    if (StillSame(g)) fds.push_back(g.fd);
  }
  return fds;
}

}  // namespace hw
