#include "platform/file_place.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "platform/dos_path.hpp"
#include "platform/errors.hpp"

namespace hw {

namespace {

// The most links one name may pass through before it counts as a loop (as the
// kernel's limit).
constexpr int kMaxLinkHops = 40;

bool OwnedBySysop(const struct stat& st) { return st.st_uid == 0 || st.st_uid == geteuid(); }

// Whether the entry (child) of a folder reached safely can be trusted to be
// what its owner put there: nobody but root and the door's user may swap it.
bool EntrySafe(const FolderStep& parent, const struct stat& child) {
  if (!parent.safe || !OwnedBySysop(parent.st)) return false;
  const mode_t mode = parent.st.st_mode;
  if ((mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  return (mode & S_ISVTX) != 0 && OwnedBySysop(child);
}

bool SysopsFolder(const FolderStep& folder) { return folder.safe && !OthersMayWrite(folder.st); }

std::deque<std::string> Parts(const std::string& path) {
  std::deque<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return parts;
}

FolderStep OpenStep(int fd, const std::string& shown) {
  if (fd < 0) ThrowFileError(errno, 0, "open " + shown);
  FolderStep step{std::make_shared<const UniqueFd>(fd), {}, false};
  if (fstat(fd, &step.st) != 0) ThrowFileError(errno, 0, "stat " + shown);
  return step;
}

std::vector<FolderStep> FromRoot(const std::string& shown) {
  FolderStep root = OpenStep(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), shown);
  root.safe = OwnedBySysop(root.st) && (root.st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  return {root};
}

std::string ReadLinkAt(int dirFd, const std::string& name, const std::string& shown) {
  char buf[PATH_MAX];
  const ssize_t n = readlinkat(dirFd, name.c_str(), buf, sizeof buf);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) {
    ThrowFileError(n < 0 ? errno : ENAMETOOLONG, 0, "readlink " + shown);
  }
  return std::string(buf, static_cast<size_t>(n));
}

// Walks pending parts from the folders given. With followAnyLink (reading a
// folder to pin it), a link not placed by the sysop is followed, but nothing
// reached through it counts as safe; otherwise it is refused. With wantFolder
// the last part is entered as a folder and the place's name is empty.
FilePlace Walk(std::vector<FolderStep> folders, std::deque<std::string> pending, bool followAnyLink,
               bool wantFolder, const std::string& shown) {
  int hops = 0;
  bool tainted = false;
  auto placeAt = [&](std::string name, bool exists, const struct stat& st) {
    FilePlace place{std::move(folders), std::move(name), exists, st, false};
    place.sysopsFolder = !tainted && SysopsFolder(place.folders.back());
    return place;
  };
  while (!pending.empty()) {
    const std::string part = std::move(pending.front());
    pending.pop_front();
    if (part == ".." && (!pending.empty() || wantFolder)) {
      if (folders.size() > 1) folders.pop_back();
      continue;
    }
    const FolderStep& top = folders.back();
    struct stat st {};
    if (fstatat(top.fd->get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && pending.empty() && !wantFolder) return placeAt(part, false, st);
      ThrowFileError(errno, 0, "open " + shown);
    }
    if (S_ISLNK(st.st_mode)) {
      const bool sysopsLink = !tainted && SysopsFolder(top) && OwnedBySysop(st);
      if (!sysopsLink && !followAnyLink) {
        throw DetailedError(kErrPathFileAccess, 0,
                            shown + ": not followed, a link that another user may have placed");
      }
      tainted = tainted || !sysopsLink;
      if (++hops > kMaxLinkHops) ThrowFileError(ELOOP, 0, "open " + shown);
      const std::string target = ReadLinkAt(top.fd->get(), part, shown);
      std::deque<std::string> more = Parts(target);
      pending.insert(pending.begin(), more.begin(), more.end());
      if (target[0] == '/') folders.resize(1);
      continue;
    }
    if (pending.empty() && !(wantFolder && S_ISDIR(st.st_mode))) return placeAt(part, true, st);
    if (!S_ISDIR(st.st_mode)) ThrowFileError(ENOTDIR, 0, "open " + shown);
    FolderStep next = OpenStep(
        openat(top.fd->get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), shown);
    next.safe = !tainted && EntrySafe(top, next.st);
    folders.push_back(std::move(next));
  }
  const struct stat self = folders.back().st;
  return placeAt("", true, self);
}

std::string Absolute(const std::string& path, const std::string& shown) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) ThrowFileError(errno, 0, "open " + shown);
  return std::string(cwd) + "/" + path;
}

// The folder part of a name as written, made absolute from the current folder
// for a relative name, with repeated and trailing slashes dropped, and the last
// part.
std::pair<std::string, std::string> SplitName(std::string_view dosName) {
  const std::string path = Absolute(LinuxPathForm(dosName), std::string(dosName));
  const size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string tidy;
  for (const char c : folder) {
    if (c != '/' || tidy.empty() || tidy.back() != '/') tidy += c;
  }
  while (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
  if (tidy.empty()) tidy = "/";
  return {tidy, leaf};
}

struct Pin {
  std::string folderAsWritten;
  std::vector<FolderStep> steps;
};

std::vector<Pin>& Pins() {
  static std::vector<Pin> pins;
  return pins;
}

const Pin* PinOf(const std::string& folder) {
  for (const Pin& pin : Pins()) {
    if (pin.folderAsWritten == folder) return &pin;
  }
  return nullptr;
}

// The name in a pinned folder: as written when it is there, else its match
// ignoring case (where the folder allows that), else as written.
std::string NameInPin(const Pin& pin, const std::string& leaf) {
  const int dir = pin.steps.back().fd->get();
  struct stat st {};
  if (leaf.empty() || fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return leaf;
  const std::string match = FindIgnoringCase(dir, leaf);
  return match.empty() ? leaf : match;
}

}  // namespace

FilePlace PlaceForWriting(std::string_view dosName) {
  const std::string shown(dosName);
  const auto [folder, leaf] = SplitName(dosName);
  if (const Pin* pin = PinOf(folder)) {
    std::deque<std::string> name;
    if (!leaf.empty()) name.push_back(NameInPin(*pin, leaf));
    return Walk(pin->steps, std::move(name), false, false, shown);
  }
  const std::string path = ResolveDosPath(dosName);
  if (path.empty()) ThrowFileError(ENOENT, 0, "open " + shown);
  return Walk(FromRoot(shown), Parts(Absolute(path, shown)), false, false, shown);
}

ReadPlace PlaceForReading(std::string_view dosName) {
  const auto [folder, leaf] = SplitName(dosName);
  if (const Pin* pin = PinOf(folder)) {
    return {UniqueFd(fcntl(pin->steps.back().fd->get(), F_DUPFD_CLOEXEC, 0)),
            NameInPin(*pin, leaf)};
  }
  const std::string path = ResolveDosPath(dosName);
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) name = path.empty() ? "" : ".";
  if (name.empty()) errno = ENOENT;
  const int fd = name.empty() ? -1 : open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return {UniqueFd(fd), std::move(name)};
}

bool MayWriteIntoSpecial(const FilePlace& place) {
  if (!place.exists) return false;
  const mode_t type = place.st.st_mode & S_IFMT;
  if (type == S_IFCHR && place.st.st_rdev == makedev(1, 3)) return true;  // /dev/null
  return (type == S_IFCHR || type == S_IFIFO) && place.sysopsFolder;
}

bool PinFolderOf(std::string_view dosName) {
  const auto [folder, leaf] = SplitName(dosName);
  if (PinOf(folder) != nullptr) return true;
  try {
    const std::string path = ResolveDosPath(folder);
    FilePlace place = Walk(FromRoot(folder), Parts(path), true, true, folder);
    Pins().push_back({folder, std::move(place.folders)});
    return true;
  } catch (const RuntimeError&) {
    return false;
  }
}

void UnpinFolders() { Pins().clear(); }

}  // namespace hw
