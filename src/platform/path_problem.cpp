/*
 * Puts into words why a path does not lead to a regular file, using stat, which follows links, and
 * a second look at the parent folder when nothing was found.
 */
#include "platform/path_problem.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_path.hpp"

namespace hw {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string PathProblem(std::string_view dosName) {
  const std::string path = ResolveDosPath(dosName);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    // Copied at once, because the stat inside IsFolder can overwrite errno.
    const int err = errno;
    if (err == ELOOP) return kTooManyLinks;
    if (err == ENOENT || err == ENOTDIR) {
      // Either the last name or a folder above it may be missing; the parent's own state tells
      // which to report.
      const std::string folder = FolderOf(path);
      if (!folder.empty() && !IsFolder(folder)) return "no such folder " + folder;
      return kNoSuchFile;
    }
    return std::strerror(err);
  }
  if (S_ISDIR(st.st_mode)) return kIsAFolder;
  if (!S_ISREG(st.st_mode)) return kNotARegularFile;
  return {};
}

}  // namespace hw
