/*
 * Rewrites a DOS name with Linux separators, tries it literally, and only then searches for it
 * folder by folder. The search grows a resolved prefix one component at a time, so each lookup
 * lists the folder the previous step really found. A folder that cannot be opened or listed counts
 * as holding no match, and the caller's spelling is kept.
 */
#include "platform/dos_path.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "platform/scope_guard.hpp"
#include "platform/unique_fd.hpp"

namespace hw {

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link still counts as existing and keeps
  // its name.
  return lstat(path.c_str(), &st) == 0;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    // Leading, doubled and trailing slashes yield no part: "/DOORS//ZQ/" gives "DOORS" and "ZQ".
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::string FindIgnoringCaseAt(const std::string& dir, std::string_view name) {
  const UniqueFd fd(open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return {};
  return FindIgnoringCase(fd.get(), name);
}

}  // namespace

bool OthersMayWrite(const struct stat& folder) {
  const bool ownedBySysop = folder.st_uid == 0 || folder.st_uid == geteuid();
  return !ownedBySysop || (folder.st_mode & (S_IWGRP | S_IWOTH | S_ISVTX)) != 0;
}

std::string FindIgnoringCase(int dirFd, std::string_view name) {
  struct stat st {};
  // Judging the open descriptor rather than a path ensures the folder checked is the one listed
  // below.
  if (fstat(dirFd, &st) != 0 || !S_ISDIR(st.st_mode) || OthersMayWrite(st)) return {};
  // A descriptor of our own for the listing: the caller's stays where it is.
  UniqueFd listFd(openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listFd.valid()) return {};
  DIR* d = fdopendir(listFd.get());
  if (d == nullptr) return {};
  // Released only once fdopendir has succeeded; on the earlier return listFd still closes the
  // descriptor itself.
  listFd.release();  // closedir closes it
  const ScopeExit closeDir([d] { closedir(d); });
  std::string best;
  while (const dirent* e = readdir(d)) {
    const std::string_view entry(e->d_name);
    // Names compare by byte value, so with both "Door.sys" and "DOOR.SYS" present the latter wins,
    // 'O' (79) sorting before 'o' (111).
    if (SameIgnoringCase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  return best;
}

std::string LinuxPathForm(std::string_view dosName) {
  if (dosName.size() >= 2 && dosName[1] == ':' &&
      ((dosName[0] >= 'A' && dosName[0] <= 'Z') || (dosName[0] >= 'a' && dosName[0] <= 'z'))) {
    dosName.remove_prefix(2);
  }
  std::string out(dosName);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string ResolveDosPath(std::string_view dosName) {
  std::string path = LinuxPathForm(dosName);
  if (path.empty() || Exists(path)) return path;

  // resolved is the directory found so far ("" = the current directory).
  std::string resolved = path[0] == '/' ? "/" : "";
  bool lookingUp = true;  // once a component is missing, the rest are too
  for (const std::string& part : Components(path)) {
    const std::string prefix =
        resolved.empty() || resolved.back() == '/' ? resolved : resolved + '/';
    std::string name = part;
    if (lookingUp && !Exists(prefix + part)) {
      const std::string match = FindIgnoringCaseAt(resolved, part);
      if (match.empty()) {
        // The remaining parts are appended as written: if only "/DOORS" exists, "/doors/new/x.dat"
        // becomes "/DOORS/new/x.dat".
        lookingUp = false;
      } else {
        name = match;
      }
    }
    resolved = prefix + name;
  }
  return resolved;
}

}  // namespace hw
