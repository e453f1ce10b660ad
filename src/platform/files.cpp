#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos_path.hpp"
#include "platform/path_problem.hpp"
#include "platform/errors.hpp"

namespace hw {

namespace {

// The longest line a text line may hold (bytes); a longer one is an error
// rather than an unbounded allocation.
constexpr size_t kMaxLineBytes = 65535;
constexpr size_t kChunkBytes = 64 * 1024;

// Owns a descriptor; closes it on every way out.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// What is read must be a regular file: opening a FIFO to read would wait for a
// writer that never comes, and a device has no end. O_NONBLOCK lets such an
// open return so that it can be refused; on a regular file it changes nothing.
int OpenOrThrow(const std::string& path, int flags, mode_t mode = 0666) {
  const bool reading = (flags & O_ACCMODE) == O_RDONLY;
  if (reading) flags |= O_NONBLOCK;
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowFileError(errno, 0, "open " + path);
  struct stat st {};
  if (reading && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    throw RuntimeError(kErrPathFileAccess, 0,
                       path + ": " + (S_ISDIR(st.st_mode) ? kIsAFolder : kNotARegularFile));
  }
  return fd;
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(errno, 0, "write " + path);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Reads up to count bytes; fewer only at the end of the file.
size_t ReadSome(int fd, char* buf, size_t count, const std::string& path) {
  for (;;) {
    const ssize_t n = read(fd, buf, count);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) ThrowFileError(errno, 0, "read " + path);
  }
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The most links a chain may hold before it counts as a loop (as the kernel's).
constexpr int kMaxLinkHops = 40;

// A rewrite through a symbolic link writes the file the chain of links ends at
// (which need not exist yet), as cp does: the links stay links.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char buf[PATH_MAX];
    const ssize_t n = readlink(current.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) ThrowFileError(ENAMETOOLONG, 0, "readlink " + current);
    std::string target(buf, static_cast<size_t>(n));
    if (target[0] != '/') target = DirectoryOf(current) + "/" + target;
    current = std::move(target);
  }
  ThrowFileError(ELOOP, 0, "follow " + path);
}

mode_t DefaultFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A device, FIFO or socket under the name is written into, never replaced by a
// regular file (a bulletin sent to /dev/null, the sysop's NUL).
bool IsSpecialFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) ||
         S_ISSOCK(st.st_mode);
}

template <typename Fill>
void WriteIntoSpecialFile(const std::string& path, Fill fill) {
  // Never the door's controlling terminal; a FIFO nobody reads fails at once
  // instead of holding up the exit. Once open, the writes wait as any writer's.
  Fd fd(OpenOrThrow(path, O_WRONLY | O_NOCTTY | O_NONBLOCK));
  const int flags = fcntl(fd.get(), F_GETFL);
  if (flags >= 0) fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  fill(fd.get());
  if (close(fd.release()) != 0) ThrowFileError(errno, 0, "close " + path);
}

std::string ReadRest(int fd, const std::string& path) {
  std::string contents;
  std::string buf(kChunkBytes, '\0');
  while (const size_t n = ReadSome(fd, buf.data(), buf.size(), path)) contents.append(buf.data(), n);
  return contents;
}

// The old bytes written back over a failed in-place rewrite: they fitted before,
// so they fit again. False when that failed too.
bool PutBack(int fd, const std::string& old) {
  size_t put = 0;
  while (put < old.size()) {
    const ssize_t w = pwrite(fd, old.data() + put, old.size() - put, static_cast<off_t>(put));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    put += static_cast<size_t>(w);
  }
  return ftruncate(fd, static_cast<off_t>(old.size())) == 0 && fsync(fd) == 0;
}

// The fallback of ReplaceFile, for a folder the door may not create files in:
// the new bytes go over the old ones and the length is cut only once they are
// all written and flushed, so a kill or a full disk never leaves the file empty.
// A write that fails puts the old bytes back; a kill between the flush and the
// cut leaves the new bytes followed by the old file's tail.
template <typename Fill>
void RewriteInPlace(const std::string& path, Fill fill) {
  // A file the door may write but not read is still rewritten, without the
  // old bytes to put back.
  int raw = open(path.c_str(), O_RDWR | O_CLOEXEC);
  const bool readable = raw >= 0;
  if (!readable) raw = OpenOrThrow(path, O_WRONLY);
  Fd fd(raw);
  const std::string old = readable ? ReadRest(fd.get(), path) : std::string();
  bool cut = false;
  try {
    if (lseek(fd.get(), 0, SEEK_SET) != 0) ThrowFileError(errno, 0, "seek " + path);
    fill(fd.get());
    const off_t length = lseek(fd.get(), 0, SEEK_CUR);
    if (length < 0) ThrowFileError(errno, 0, "seek " + path);
    if (fdatasync(fd.get()) != 0) ThrowFileError(errno, 0, "fsync " + path);
    if (ftruncate(fd.get(), length) != 0) ThrowFileError(errno, 0, "truncate " + path);
    cut = true;
    if (fsync(fd.get()) != 0) ThrowFileError(errno, 0, "fsync " + path);
  } catch (const RuntimeError& e) {
    std::string what = std::string(e.what()) + " (rewritten in place: no temporary file could be made beside it; ";
    if (cut) {
      what += "the new content is in place)";
    } else {
      what += readable && PutBack(fd.get(), old) ? "the old content was put back)"
                                                 : "the old content could not be put back)";
    }
    throw RuntimeError(e.number, e.lineTag, what);
  }
  if (close(fd.release()) != 0) ThrowFileError(errno, 0, "close " + path);
}

// The door's temporary files: NAME.hwtmp-XXXXXX beside the file they replace,
// each locked by its writer until renamed, so that a start-up can tell the ones
// a killed door left behind.
constexpr std::string_view kTempMark = ".hwtmp-";
constexpr size_t kTempRandomChars = 6;
constexpr time_t kStaleSeconds = 24 * 60 * 60;

bool TryLock(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0 || (errno == EINVAL && fcntl(fd, F_SETLK, &fl) == 0);
}

int CreateTemporary(std::string& temp) {
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd >= 0) TryLock(fd);
  return fd;
}

// Writes into a new temporary file beside path and renames it over path, so a
// crash or a full disk leaves either the old file or the new one, never half.
// fill writes the contents to the descriptor it is given.
// In a directory the door may not create files in, an existing file it may
// write (a drop file in the BBS's own folder) is rewritten in place instead.
template <typename Fill>
void ReplaceFile(const std::string& target, Fill fill) {
  const std::string path = FollowLinks(target);
  if (IsSpecialFile(path)) {
    WriteIntoSpecialFile(path, fill);
    return;
  }
  const std::string dir = DirectoryOf(path);
  std::string temp = path + std::string(kTempMark) + std::string(kTempRandomChars, 'X');
  const int raw = CreateTemporary(temp);
  if (raw < 0) {
    const int err = errno;
    if ((err == EACCES || err == EPERM) && access(path.c_str(), W_OK) == 0) {
      RewriteInPlace(path, fill);
      return;
    }
    ThrowFileError(err, 0, "create temporary file for " + path);
  }
  Fd fd(raw);
  try {
    fill(fd.get());
    struct stat old {};
    const mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : DefaultFileMode();
    if (fchmod(fd.get(), mode) != 0) ThrowFileError(errno, 0, "chmod " + temp);
    if (fsync(fd.get()) != 0) ThrowFileError(errno, 0, "fsync " + temp);
    if (close(fd.release()) != 0) ThrowFileError(errno, 0, "close " + temp);
    if (rename(temp.c_str(), path.c_str()) != 0) ThrowFileError(errno, 0, "rename " + temp);
  } catch (...) {
    unlink(temp.c_str());
    throw;
  }
  // Make the rename itself durable; a failure here loses nothing already written.
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
}

// Splits bytes into lines ended by CR LF, LF or a lone CR, carrying a partial
// line (and a CR whose LF may follow in the next chunk) between calls.
class LineSplitter {
 public:
  // path: the file the bytes come from, as an error names it.
  LineSplitter(std::vector<std::string>& out, size_t maxLines, std::string_view path)
      : out_(out), maxLines_(maxLines), path_(path) {}

  bool Full() const { return maxLines_ != 0 && out_.size() >= maxLines_; }

  void Feed(std::string_view bytes) {
    for (const char c : bytes) {
      if (Full()) return;
      if (c == '\n') {
        // LF after CR (or after CR CR, as a text-mode writer doubles the CR)
        // closes the line the first CR ended.
        if (crs_ == 0) {
          EndLine(false);
        } else {
          lfOnly_ = false;
        }
        crs_ = 0;
        continue;
      }
      if (c == '\r') {
        if (crs_ == 0) {
          EndLine(true);
          crs_ = 1;
        } else if (crs_ == 1) {
          crs_ = 2;
        } else {
          out_.emplace_back();  // CR CR CR: the second CR ended an empty line
        }
        continue;
      }
      LoneSecondCr();
      crs_ = 0;
      if (line_.size() >= kMaxLineBytes) {
        throw RuntimeError(kErrOutOfStringSpace, 0,
                           std::string(path_) + " line " + std::to_string(out_.size() + 1) +
                               ": longer than " + std::to_string(kMaxLineBytes) + " bytes");
      }
      line_.push_back(c);
    }
  }

  void Finish() {
    LoneSecondCr();
    if (!line_.empty() && !Full()) {
      out_.push_back(std::move(line_));
      lfOnly_ = false;
    }
  }

  // Whether every line ended in a bare LF (false for a file without lines).
  bool LfOnly() const { return lfOnly_ && !out_.empty(); }

 private:
  void EndLine(bool byCr) {
    if (byCr) lfOnly_ = false;
    out_.push_back(std::move(line_));
    line_.clear();
  }
  // CR CR not followed by LF: two line ends, the second of an empty line.
  void LoneSecondCr() {
    if (crs_ == 2 && !Full()) out_.emplace_back();
  }

  std::vector<std::string>& out_;
  size_t maxLines_;
  std::string_view path_;
  std::string line_;
  int crs_ = 0;  // CRs seen since the last other byte
  bool lfOnly_ = true;
};

}  // namespace

bool CanOpenForReading(std::string_view dosName) {
  const std::string path = ResolveDosPath(dosName);
  // Non-blocking, so that a FIFO under that name does not hang the test.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  close(fd);
  return ok;
}

namespace {

void SplitInto(LineSplitter& splitter, int fd, const std::string& path) {
  std::string buf(kChunkBytes, '\0');
  while (!splitter.Full()) {
    const size_t n = ReadSome(fd, buf.data(), buf.size(), path);
    if (n == 0) break;
    splitter.Feed(std::string_view(buf.data(), n));
  }
  splitter.Finish();
}

}  // namespace

std::vector<std::string> ReadTextLines(std::string_view dosName, size_t maxLines) {
  const std::string path = ResolveDosPath(dosName);
  Fd fd(OpenOrThrow(path, O_RDONLY));
  std::vector<std::string> lines;
  LineSplitter splitter(lines, maxLines, dosName);
  SplitInto(splitter, fd.get(), path);
  return lines;
}

TextFile ReadTextFile(std::string_view dosName, uint64_t maxBytes) {
  const std::string path = ResolveDosPath(dosName);
  Fd fd(OpenOrThrow(path, O_RDONLY));
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) ThrowFileError(errno, 0, "stat " + path);
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > maxBytes) {
    throw DetailedError(kErrOutOfStringSpace, 0,
                        std::string(dosName) + ": " + std::to_string(st.st_size) +
                            " bytes, more than the " + std::to_string(maxBytes) +
                            " a text file of this kind may hold");
  }
  TextFile file;
  // What grows past the limit while being read (or is no regular file) stops at
  // the limit: the lines then end where the limit fell.
  LineSplitter splitter(file.lines, 0, dosName);
  std::string buf(kChunkBytes, '\0');
  uint64_t total = 0;
  while (total < maxBytes) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size(), maxBytes - total));
    const size_t n = ReadSome(fd.get(), buf.data(), want, path);
    if (n == 0) break;
    total += n;
    splitter.Feed(std::string_view(buf.data(), n));
  }
  splitter.Finish();
  file.lfOnly = splitter.LfOnly();
  return file;
}

void WriteFileAtomic(std::string_view dosName, std::string_view contents) {
  const std::string path = ResolveDosPath(dosName);
  ReplaceFile(path, [&](int fd) { WriteAll(fd, contents, path); });
}

void WriteTextFileAtomic(std::string_view dosName, const std::vector<std::string>& lines,
                         std::string_view lineEnd) {
  std::string contents;
  for (const std::string& line : lines) {
    contents += line;
    contents += lineEnd;
  }
  WriteFileAtomic(dosName, contents);
}

void AppendLine(std::string_view dosName, std::string_view line) {
  const std::string path = ResolveDosPath(dosName);
  Fd fd(OpenOrThrow(path, O_WRONLY | O_APPEND | O_CREAT));
  // One write, so lines appended by several nodes at once never interleave.
  std::string bytes(line);
  bytes += "\r\n";
  WriteAll(fd.get(), bytes, path);
}

std::string ReadWholeFile(std::string_view dosName) {
  const std::string path = ResolveDosPath(dosName);
  Fd fd(OpenOrThrow(path, O_RDONLY));
  std::string contents;
  std::string buf(kChunkBytes, '\0');
  while (const size_t n = ReadSome(fd.get(), buf.data(), buf.size(), path)) {
    contents.append(buf.data(), n);
  }
  return contents;
}

FileReader::FileReader(std::string_view dosName)
    : path_(ResolveDosPath(dosName)), fd_(OpenOrThrow(path_, O_RDONLY)) {}

FileReader::~FileReader() { close(fd_); }

size_t FileReader::Read(char* out, size_t size) { return ReadSome(fd_, out, size, path_); }

void CopyFile(std::string_view fromDos, std::string_view toDos) {
  const std::string from = ResolveDosPath(fromDos);
  std::string to = ResolveDosPath(toDos);
  // As with COPY, a destination that is a directory receives the file under its
  // own name.
  struct stat st {};
  if (!to.empty() && stat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    const size_t slash = from.rfind('/');
    if (to.back() != '/') to += '/';
    to += slash == std::string::npos ? from : from.substr(slash + 1);
  }
  Fd in(OpenOrThrow(from, O_RDONLY));
  ReplaceFile(to, [&](int out) {
    std::string buf(kChunkBytes, '\0');
    while (const size_t n = ReadSome(in.get(), buf.data(), buf.size(), from)) {
      WriteAll(out, std::string_view(buf.data(), n), to);
    }
  });
}

namespace {

bool IsTemporaryName(std::string_view name) {
  const size_t mark = name.rfind(kTempMark);
  return mark != std::string_view::npos && mark > 0 &&
         name.size() - mark - kTempMark.size() == kTempRandomChars;
}

// A temporary file of ours that nobody writes any more: a regular file, older
// than a day, with no lock on it.
bool IsStale(int dirFd, const char* name, time_t now) {
  const int fd = openat(dirFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                     st.st_mtime < now - kStaleSeconds && TryLock(fd);
  close(fd);
  return stale;
}

}  // namespace

size_t RemoveStaleTemporaryFiles(std::string_view dosName, time_t now) {
  std::string folder = dosName.empty() ? "." : ResolveDosPath(dosName);
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) folder = DirectoryOf(folder);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  size_t removed = 0;
  while (const dirent* entry = readdir(dir)) {
    if (!IsTemporaryName(entry->d_name) || !IsStale(dirfd(dir), entry->d_name, now)) continue;
    if (unlinkat(dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

void DeleteFile(std::string_view dosName) {
  const std::string path = ResolveDosPath(dosName);
  if (unlink(path.c_str()) != 0 && errno != ENOENT) ThrowFileError(errno, 0, "delete " + path);
}

std::optional<uint64_t> FileLength(std::string_view dosName) {
  const std::string path = ResolveDosPath(dosName);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

// ---- RecordFile ----

namespace {

void CheckRecordNumber(uint32_t n, const std::string& path) {
  if (n == 0) throw RuntimeError(kErrBadRecordNumber, 0, path + ": record 0 (records count from 1)");
}

// Open-file-description locks belong to this descriptor, not to the process:
// closing another descriptor of the same file (a second RecordFile, a whole-file
// read) does not drop them, as it would a classic fcntl lock. They conflict with
// classic fcntl locks held by other programs. Kernels without them get the
// classic lock.
void SetLock(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // the whole file, however long it grows
  int cmd = F_OFD_SETLKW;
  for (;;) {
    if (fcntl(fd, cmd, &fl) == 0) return;
    if (errno == EINTR) continue;
    if (errno == EINVAL && cmd == F_OFD_SETLKW) {
      cmd = F_SETLKW;
      continue;
    }
    ThrowFileError(errno, 0, "lock");
  }
}

}  // namespace

RecordFile::RecordFile(std::string_view dosName, size_t recordSize, Mode mode)
    : path_(dosName), size_(recordSize) {
  if (recordSize == 0) throw RuntimeError(kErrBadRecordNumber, 0, path_ + ": records of 0 bytes");
  const std::string path = ResolveDosPath(dosName);
  fd_ = OpenOrThrow(path, mode == Mode::kRead ? O_RDONLY : (O_RDWR | O_CREAT));
  struct stat st {};
  if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd_);
    fd_ = -1;
    throw RuntimeError(kErrPathFileAccess, 0, "open " + path + ": " + kIsAFolder);
  }
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) close(fd_);
}

uint32_t RecordFile::Count() const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) ThrowFileError(errno, 0, "stat " + path_);
  const uint64_t count = static_cast<uint64_t>(st.st_size) / size_;
  return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

// Reads bytes from record n on until they are all in or the file ends.
size_t RecordFile::ReadFrom(uint32_t n, char* out, size_t bytes) const {
  const off_t base = static_cast<off_t>(n - 1) * static_cast<off_t>(size_);
  size_t got = 0;
  while (got < bytes) {
    const ssize_t r = pread(fd_, out + got, bytes - got, base + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(errno, 0, "read " + path_ + " record " + std::to_string(n));
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

std::string RecordFile::Read(uint32_t n, bool allowShort) const {
  CheckRecordNumber(n, path_);
  std::string rec(size_, '\0');
  const size_t got = ReadFrom(n, rec.data(), size_);
  if (got < size_ && !allowShort) {
    throw RuntimeError(kErrInputPastEnd, 0,
                       path_ + " record " + std::to_string(n) + ": " +
                           (got == 0 ? "past the end" : std::to_string(got) + " of its " +
                                                             std::to_string(size_) + " bytes"));
  }
  return rec;
}

uint32_t RecordFile::ReadRecords(uint32_t first, uint32_t count, char* out) const {
  CheckRecordNumber(first, path_);
  return static_cast<uint32_t>(ReadFrom(first, out, size_t{count} * size_) / size_);
}

void RecordFile::Write(uint32_t n, std::string_view bytes) {
  CheckRecordNumber(n, path_);
  if ((fcntl(fd_, F_GETFL) & O_ACCMODE) == O_RDONLY) {
    throw RuntimeError(kErrBadFileMode, 0, path_ + ": opened for reading only");
  }
  // A record is always written whole: short data is padded with zero bytes.
  std::string rec(bytes.substr(0, size_));
  rec.resize(size_, '\0');
  const off_t base = static_cast<off_t>(n - 1) * static_cast<off_t>(size_);
  size_t put = 0;
  while (put < size_) {
    const ssize_t w = pwrite(fd_, rec.data() + put, size_ - put, base + static_cast<off_t>(put));
    if (w < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(errno, 0, "write " + path_ + " record " + std::to_string(n));
    }
    put += static_cast<size_t>(w);
  }
}

void RecordFile::LockExclusive() { SetLock(fd_, F_WRLCK); }

void RecordFile::Unlock() { SetLock(fd_, F_UNLCK); }

// ---- FileLock ----

FileLock::FileLock(std::string_view dosName) {
  const std::string path = ResolveDosPath(dosName);
  fd_ = OpenOrThrow(path, O_RDWR | O_CREAT);
  try {
    SetLock(fd_, F_WRLCK);
  } catch (...) {
    close(fd_);
    throw;
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace hw
