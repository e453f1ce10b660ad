#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/dos_path.hpp"
#include "platform/errors.hpp"
#include "platform/file_place.hpp"
#include "platform/path_problem.hpp"
#include "platform/scope_guard.hpp"

namespace hw {

namespace {

// The longest line a text line may hold (bytes); a longer one is an error
// rather than an unbounded allocation.
constexpr size_t kMaxLineBytes = 65535;
constexpr size_t kChunkBytes = size_t{64} * 1024;

// A read buffer as the allocator gives it: zero-filled, its 64 KiB would all be
// touched to read a file of a few hundred bytes, as most of the door's are.
struct ChunkBuffer {
  std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(kChunkBytes);
  char* data() { return bytes.get(); }
  static constexpr size_t size() { return kChunkBytes; }
};

// What a file read line by line is read in: small, as each byte may end a line
// that waits until it is taken.
constexpr size_t kLinePieceBytes = 4096;
// How often a place is looked up again when what lay there changed between the
// look and the open (another node creating the file at the same moment).
constexpr int kPlaceAttempts = 3;
// DOS text ends at its first Ctrl-Z: what a shorter text rewritten in place is
// padded with until its length is cut.
constexpr char kDosTextEnd = '\x1A';

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What is read must be a regular file: opening a FIFO to read would wait for a
// writer that never comes, and a device has no end. O_NONBLOCK lets such an
// open return so that it can be refused; on a regular file it changes nothing.
int OpenForReading(std::string_view dosName) {
  const std::string shown(dosName);
  const ReadPlace place = PlaceForReading(dosName);
  if (place.folder.get() < 0) ThrowFileError(errno, 0, "open " + shown);
  int fd;
  do {
    fd = openat(place.folder.get(), place.name.c_str(),
                O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowFileError(errno, 0, "open " + shown);
  UniqueFd owned(fd);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    throw RuntimeError(kErrPathFileAccess, 0,
                       shown + ": " + (S_ISDIR(st.st_mode) ? kIsAFolder : kNotARegularFile));
  }
  return owned.release();
}

[[noreturn]] void RefuseSpecial(const FilePlace& place, const std::string& shown) {
  const char* why = S_ISBLK(place.st.st_mode) ? ": a block device is never written"
                    : S_ISCHR(place.st.st_mode) || S_ISFIFO(place.st.st_mode)
                        ? ": not written into, a device or FIFO that another user may have placed"
                        : ": not a regular file";
  throw DetailedError(kErrPathFileAccess, 0, shown + why);
}

// Opens an existing entry of a place for writing, without following anything,
// and checks it is still what was looked at. -1 when it changed meanwhile.
int OpenExisting(const FilePlace& place, int flags, bool special, const std::string& shown) {
  if (special) flags = O_WRONLY | O_NONBLOCK;  // a FIFO nobody reads fails at once
  const int fd =
      openat(place.Folder(), place.name.c_str(), flags | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ELOOP) return -1;
    ThrowFileError(errno, 0, "open " + shown);
  }
  UniqueFd owned(fd);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !SameEntry(st, place.st)) return -1;
  if (special) {
    // Once open, the writes wait as any writer's.
    const int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  return owned.release();
}

// Opens a file for writing under the rules of PlaceForWriting: an existing
// plain file as it is, a new one made where the name points (O_EXCL), a device
// or FIFO only when specialOk and the sysop placed it.
int OpenForWriting(std::string_view dosName, int flags, bool specialOk) {
  const std::string shown(dosName);
  for (int attempt = 0; attempt < kPlaceAttempts; ++attempt) {
    const FilePlace place = PlaceForWriting(dosName);
    if (place.name.empty() || (place.exists && S_ISDIR(place.st.st_mode))) {
      ThrowFileError(EISDIR, 0, "open " + shown);
    }
    int fd;
    if (!place.exists) {
      fd = openat(place.Folder(), place.name.c_str(),
                  flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) ThrowFileError(errno, 0, "open " + shown);
    } else if (S_ISREG(place.st.st_mode)) {
      fd = OpenExisting(place, flags, false, shown);
    } else if (specialOk && MayWriteIntoSpecial(place)) {
      fd = OpenExisting(place, flags, true, shown);
    } else {
      RefuseSpecial(place, shown);
    }
    if (fd >= 0) return fd;
  }
  throw DetailedError(kErrPathFileAccess, 0, shown + ": changed while it was being opened");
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

// Writes all of bytes at offset 0 onwards; false with errno set when a write failed.
bool WriteAllAt(int fd, std::string_view bytes) {
  size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t w = pwrite(fd, bytes.data() + put, bytes.size() - put, static_cast<off_t>(put));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return false;
    }
    put += static_cast<size_t>(w);
  }
  return true;
}

// Reads up to count bytes; fewer only at the end of the file.
size_t ReadSome(int fd, char* buf, size_t count, const std::string& path) {
  for (;;) {
    const ssize_t n = read(fd, buf, count);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) ThrowFileError(errno, 0, "read " + path);
  }
}

mode_t DefaultFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string ReadRest(int fd, const std::string& path) {
  std::string contents;
  ChunkBuffer buf;
  while (const size_t n = ReadSome(fd, buf.data(), buf.size(), path))
    contents.append(buf.data(), n);
  return contents;
}

// The old bytes written back over a failed in-place rewrite: they fitted before,
// so they fit again. False when that failed too.
bool PutBack(int fd, const std::string& old) {
  return WriteAllAt(fd, old) && ftruncate(fd, static_cast<off_t>(old.size())) == 0 &&
         fsync(fd) == 0;
}

// The fallback of ReplaceFile, for a folder the door may not create files in.
// Every moment the file holds its old or its new content: a longer (or equal)
// content goes over the old in one write; a shorter one is first padded to the
// old length with what its format ignores after its end (a DOS text file ends
// at its first Ctrl-Z), written in one write and flushed, and only then cut.
// A content that has no such padding is not cut shorter in place at all. A write
// that fails puts the old bytes back.
void RewriteInPlace(const FilePlace& place, std::string_view contents, std::optional<char> padding,
                    const std::string& shown, const RuntimeError& noTemporary,
                    Durability durability) {
  const bool flush = durability == Durability::kPowerCut;
  // A file the door may write but not read is still rewritten, without the
  // old bytes to put back.
  const int flags = O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  int raw = openat(place.Folder(), place.name.c_str(), O_RDWR | flags);
  const bool readable = raw >= 0;
  if (!readable) raw = openat(place.Folder(), place.name.c_str(), O_WRONLY | flags);
  if (raw < 0) throw noTemporary;
  UniqueFd fd(raw);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !SameEntry(st, place.st)) {
    throw DetailedError(kErrPathFileAccess, 0, shown + ": changed while it was being rewritten");
  }
  const size_t oldLength = static_cast<size_t>(st.st_size);
  const bool shorter = contents.size() < oldLength;
  if (shorter && !padding) {
    throw DetailedError(noTemporary.number, 0,
                        std::string(noTemporary.what()) +
                            " (and it cannot be cut shorter in place without a moment where it "
                            "is neither the old nor the new file)");
  }
  const std::string old = readable ? ReadRest(fd.get(), shown) : std::string();
  std::string bytes(contents);
  if (shorter) bytes.append(oldLength - contents.size(), *padding);
  bool cut = false;
  try {
    if (!WriteAllAt(fd.get(), bytes)) ThrowFileError(errno, 0, "write " + shown);
    if (flush && fdatasync(fd.get()) != 0) ThrowFileError(errno, 0, "fsync " + shown);
    if (shorter && ftruncate(fd.get(), static_cast<off_t>(contents.size())) != 0) {
      ThrowFileError(errno, 0, "truncate " + shown);
    }
    cut = true;
    if (flush && fsync(fd.get()) != 0) ThrowFileError(errno, 0, "fsync " + shown);
  } catch (const RuntimeError& e) {
    std::string what =
        std::string(e.what()) + " (rewritten in place: no temporary file could be made beside it; ";
    if (cut) {
      what += "the new content is in place)";
    } else {
      what += readable && PutBack(fd.get(), old) ? "the old content was put back)"
                                                 : "the old content could not be put back)";
    }
    throw RuntimeError(e.number, e.lineTag, what);
  }
  if (close(fd.release()) != 0) ThrowFileError(errno, 0, "close " + shown);
}

// The door's temporary files: NAME.hwtmp-XXXXXX beside the file they replace,
// each locked by its writer until renamed, so that a start-up can tell the ones
// a killed door left behind.
constexpr std::string_view kTempMark = ".hwtmp-";
constexpr size_t kTempRandomChars = 6;
constexpr time_t kStaleSeconds = time_t{24} * 60 * 60;
constexpr int kTempAttempts = 100;

bool TryLock(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0 || (errno == EINVAL && fcntl(fd, F_SETLK, &fl) == 0);
}

std::string RandomChars(size_t count) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char raw[16] = {};
  if (getrandom(raw, count, GRND_NONBLOCK) != static_cast<ssize_t>(count)) {
    const auto seed =
        static_cast<unsigned long>(time(nullptr)) ^ (static_cast<unsigned long>(getpid()) << 16);
    static unsigned long counter = 0;
    for (size_t i = 0; i < count; ++i)
      raw[i] = static_cast<unsigned char>((seed >> (i * 5)) + ++counter * 7);
  }
  std::string out;
  for (size_t i = 0; i < count; ++i) out += kChars[raw[i] % (sizeof kChars - 1)];
  return out;
}

// A new temporary file in the place's folder, made there by descriptor (O_EXCL:
// never an entry someone else made). Its name goes to temp.
int CreateTemporary(const FilePlace& place, std::string& temp) {
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    temp = place.name + std::string(kTempMark) + RandomChars(kTempRandomChars);
    const int fd = openat(place.Folder(), temp.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      TryLock(fd);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Writes contents into a new temporary file beside the file and renames it over
// the file, so a crash or a full disk leaves either the old file or the new one,
// never half. A device or FIFO the sysop placed (a bulletin sent to /dev/null,
// the sysop's NUL) is written into instead. In a folder the door may not create
// files in, an existing file it may write (a drop file in the BBS's own folder)
// is rewritten in place (see RewriteInPlace; padding is what its format
// ignores after its end, if anything).
void ReplaceFile(std::string_view dosName, std::string_view contents, std::optional<char> padding,
                 Durability durability = Durability::kPowerCut) {
  const bool flush = durability == Durability::kPowerCut;
  const std::string shown(dosName);
  const FilePlace place = PlaceForWriting(dosName);
  if (place.name.empty() || (place.exists && S_ISDIR(place.st.st_mode))) {
    ThrowFileError(EISDIR, 0, "open " + shown);
  }
  if (place.exists && !S_ISREG(place.st.st_mode)) {
    UniqueFd fd(OpenForWriting(dosName, O_WRONLY, true));
    WriteAll(fd.get(), contents, shown);
    if (close(fd.release()) != 0) ThrowFileError(errno, 0, "close " + shown);
    return;
  }
  std::string temp;
  const int raw = CreateTemporary(place, temp);
  if (raw < 0) {
    const int err = errno;
    try {
      ThrowFileError(err, 0, "create temporary file for " + shown);
    } catch (const RuntimeError& noTemporary) {
      if ((err == EACCES || err == EPERM) && place.exists) {
        RewriteInPlace(place, contents, padding, shown, noTemporary, durability);
        return;
      }
      throw;
    }
  }
  UniqueFd fd(raw);
  const int dir = place.Folder();
  try {
    WriteAll(fd.get(), contents, shown);
    const mode_t mode = place.exists ? (place.st.st_mode & 07777) : DefaultFileMode();
    if (fchmod(fd.get(), mode) != 0) ThrowFileError(errno, 0, "chmod " + temp);
    if (flush && fsync(fd.get()) != 0) ThrowFileError(errno, 0, "fsync " + temp);
    if (close(fd.release()) != 0) ThrowFileError(errno, 0, "close " + temp);
    if (renameat(dir, temp.c_str(), dir, place.name.c_str()) != 0) {
      ThrowFileError(errno, 0, "rename " + temp);
    }
  } catch (...) {
    unlinkat(dir, temp.c_str(), 0);
    throw;
  }
  if (!flush) return;
  // Make the rename itself durable; a failure here loses nothing already written.
  const UniqueFd dirFd(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.valid()) fsync(dirFd.get());
}

// Splits bytes into lines ended by CR LF, LF or a lone CR, carrying a partial
// line (and a CR whose LF may follow in the next chunk) between calls. Finished
// lines are appended to out; the caller may take them out between calls (a
// file read a line at a time), the count of lines made goes on.
class LineSplitter {
 public:
  // path: the file the bytes come from, as an error names it.
  LineSplitter(std::vector<std::string>& out, size_t maxLines, std::string_view path)
      : out_(out), maxLines_(maxLines), path_(path) {}

  bool Full() const { return maxLines_ != 0 && made_ >= maxLines_; }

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
          Emit({});  // CR CR CR: the second CR ended an empty line
        }
        continue;
      }
      LoneSecondCr();
      crs_ = 0;
      if (line_.size() >= kMaxLineBytes) {
        throw RuntimeError(kErrOutOfStringSpace, 0,
                           std::string(path_) + " line " + std::to_string(made_ + 1) +
                               ": longer than " + std::to_string(kMaxLineBytes) + " bytes");
      }
      line_.push_back(c);
    }
  }

  void Finish() {
    LoneSecondCr();
    if (!line_.empty() && !Full()) {
      Emit(std::move(line_));
      lfOnly_ = false;
    }
  }

  // Whether every line ended in a bare LF (false for a file without lines).
  bool LfOnly() const { return lfOnly_ && made_ != 0; }

 private:
  void Emit(std::string&& line) {
    out_.push_back(std::move(line));
    ++made_;
  }
  void EndLine(bool byCr) {
    if (byCr) lfOnly_ = false;
    Emit(std::move(line_));
    line_.clear();
  }
  // CR CR not followed by LF: two line ends, the second of an empty line.
  void LoneSecondCr() {
    if (crs_ == 2 && !Full()) Emit({});
  }

  std::vector<std::string>& out_;
  size_t maxLines_;
  std::string_view path_;
  std::string line_;
  size_t made_ = 0;  // lines ended so far
  int crs_ = 0;      // CRs seen since the last other byte
  bool lfOnly_ = true;
};

}  // namespace

bool CanOpenForReading(std::string_view dosName) {
  const ReadPlace place = PlaceForReading(dosName);
  if (place.folder.get() < 0) return false;
  // Non-blocking, so that a FIFO under that name does not hang the test.
  const UniqueFd fd(
      openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  return fd.valid() && fstat(fd.get(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

void SplitInto(LineSplitter& splitter, int fd, const std::string& path) {
  ChunkBuffer buf;
  while (!splitter.Full()) {
    const size_t n = ReadSome(fd, buf.data(), buf.size(), path);
    if (n == 0) break;
    splitter.Feed(std::string_view(buf.data(), n));
  }
  splitter.Finish();
}

}  // namespace

std::vector<std::string> ReadTextLines(std::string_view dosName, size_t maxLines) {
  const std::string path(dosName);
  UniqueFd fd(OpenForReading(dosName));
  std::vector<std::string> lines;
  LineSplitter splitter(lines, maxLines, dosName);
  SplitInto(splitter, fd.get(), path);
  return lines;
}

// Read a small piece at a time: the lines one piece makes wait in `waiting`,
// at most one per byte.
struct TextLineReader::State {
  explicit State(std::string_view dosName)
      : path(dosName), file(dosName), splitter(waiting, 0, path) {}
  std::string path;
  FileReader file;
  std::vector<std::string> waiting;
  size_t next = 0;  // the first line of waiting not yet taken
  LineSplitter splitter;
  bool ended = false;
};

TextLineReader::TextLineReader(std::string_view dosName)
    : state_(std::make_unique<State>(dosName)) {}

TextLineReader::~TextLineReader() = default;

bool TextLineReader::Next(std::string& line) {
  State& s = *state_;
  while (s.next == s.waiting.size()) {
    if (s.ended) return false;
    s.waiting.clear();
    s.next = 0;
    char piece[kLinePieceBytes];
    const size_t n = s.file.Read(piece, sizeof piece);
    if (n == 0) {
      s.splitter.Finish();
      s.ended = true;
    } else {
      s.splitter.Feed(std::string_view(piece, n));
    }
  }
  line = std::move(s.waiting[s.next++]);
  return true;
}

TextFile ReadTextFile(std::string_view dosName, uint64_t maxBytes) {
  const std::string path(dosName);
  UniqueFd fd(OpenForReading(dosName));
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
  ChunkBuffer buf;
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
  ReplaceFile(dosName, contents, std::nullopt);
}

void WriteTextFileAtomic(std::string_view dosName, const std::vector<std::string>& lines,
                         std::string_view lineEnd, Durability durability) {
  std::string contents;
  for (const std::string& line : lines) {
    contents += line;
    contents += lineEnd;
  }
  ReplaceFile(dosName, contents, kDosTextEnd, durability);
}

void AppendLine(std::string_view dosName, std::string_view line) {
  const std::string path(dosName);
  UniqueFd fd(OpenForWriting(dosName, O_WRONLY | O_APPEND, true));
  // One write, so lines appended by several nodes at once never interleave.
  std::string bytes(line);
  bytes += "\r\n";
  WriteAll(fd.get(), bytes, path);
}

std::string ReadWholeFile(std::string_view dosName) {
  const std::string path(dosName);
  UniqueFd fd(OpenForReading(dosName));
  std::string contents;
  ChunkBuffer buf;
  while (const size_t n = ReadSome(fd.get(), buf.data(), buf.size(), path)) {
    contents.append(buf.data(), n);
  }
  return contents;
}

FileReader::FileReader(std::string_view dosName) : path_(dosName), fd_(OpenForReading(dosName)) {}

size_t FileReader::Read(char* out, size_t size) { return ReadSome(fd_.get(), out, size, path_); }

void CopyFile(std::string_view fromDos, std::string_view toDos) {
  const std::string contents = ReadWholeFile(fromDos);
  std::string to(toDos);
  // As with COPY, a destination that is a directory receives the file under its
  // own name.
  const FilePlace place = PlaceForWriting(to);
  if (place.name.empty() || (place.exists && S_ISDIR(place.st.st_mode))) {
    const std::string from = ResolveDosPath(fromDos);
    const size_t slash = from.rfind('/');
    if (to.back() != '/' && to.back() != '\\') to += '/';
    to += slash == std::string::npos ? from : from.substr(slash + 1);
  }
  ReplaceFile(to, contents, kDosTextEnd);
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
  const UniqueFd fd(openat(dirFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  return fd.valid() && fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
         st.st_mtime < now - kStaleSeconds && TryLock(fd.get());
}

}  // namespace

size_t RemoveStaleTemporaryFiles(std::string_view dosName, time_t now) {
  const ReadPlace place = PlaceForReading(dosName.empty() ? std::string_view(".") : dosName);
  if (place.folder.get() < 0) return 0;
  // The folder the name names, or the folder of the file it names.
  struct stat st {};
  const bool isFolder =
      fstatat(place.folder.get(), place.name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
  UniqueFd listFd(openat(place.folder.get(), isFolder ? place.name.c_str() : ".",
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listFd.valid()) return 0;
  DIR* dir = fdopendir(listFd.get());
  if (dir == nullptr) return 0;
  listFd.release();  // closedir closes it
  const ScopeExit closeDir([dir] { closedir(dir); });
  size_t removed = 0;
  while (const dirent* entry = readdir(dir)) {
    if (!IsTemporaryName(entry->d_name) || !IsStale(dirfd(dir), entry->d_name, now)) continue;
    if (unlinkat(dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  return removed;
}

void DeleteFile(std::string_view dosName) {
  const std::string shown(dosName);
  const ReadPlace place = PlaceForReading(dosName);
  if (place.folder.get() < 0) {
    if (errno == ENOENT) return;
    ThrowFileError(errno, 0, "delete " + shown);
  }
  if (unlinkat(place.folder.get(), place.name.c_str(), 0) == 0 || errno == ENOENT) return;
  const int err = errno;
  // A folder the door may not remove files from (nor create them in): a file
  // the sysop put there to be written is emptied instead, so it stays.
  if (err == EACCES || err == EPERM) {
    const UniqueFd fd(openat(place.folder.get(), place.name.c_str(),
                             O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.valid() && fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
        ftruncate(fd.get(), 0) == 0) {
      return;
    }
  }
  ThrowFileError(err, 0, "delete " + shown);
}

std::optional<uint64_t> FileLength(std::string_view dosName) {
  const ReadPlace place = PlaceForReading(dosName);
  struct stat st {};
  if (place.folder.get() < 0 || fstatat(place.folder.get(), place.name.c_str(), &st, 0) != 0 ||
      !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return static_cast<uint64_t>(st.st_size);
}

// ---- RecordFile ----

namespace {

void CheckRecordNumber(uint32_t n, const std::string& path) {
  if (n == 0)
    throw RuntimeError(kErrBadRecordNumber, 0, path + ": record 0 (records count from 1)");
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
  // Record files are plain files: never a device, a FIFO or another user's link.
  fd_.reset(mode == Mode::kRead ? OpenForReading(dosName) : OpenForWriting(dosName, O_RDWR, false));
}

uint32_t RecordFile::Count() const {
  struct stat st {};
  if (fstat(fd_.get(), &st) != 0) ThrowFileError(errno, 0, "stat " + path_);
  const uint64_t count = static_cast<uint64_t>(st.st_size) / size_;
  return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

// Reads bytes from record n on until they are all in or the file ends.
size_t RecordFile::ReadFrom(uint32_t n, char* out, size_t bytes) const {
  const off_t base = static_cast<off_t>(n - 1) * static_cast<off_t>(size_);
  size_t got = 0;
  while (got < bytes) {
    const ssize_t r = pread(fd_.get(), out + got, bytes - got, base + static_cast<off_t>(got));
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
    throw RuntimeError(
        kErrInputPastEnd, 0,
        path_ + " record " + std::to_string(n) + ": " +
            (got == 0 ? "past the end"
                      : std::to_string(got) + " of its " + std::to_string(size_) + " bytes"));
  }
  return rec;
}

uint32_t RecordFile::ReadRecords(uint32_t first, uint32_t count, char* out) const {
  CheckRecordNumber(first, path_);
  return static_cast<uint32_t>(ReadFrom(first, out, size_t{count} * size_) / size_);
}

void RecordFile::Write(uint32_t n, std::string_view bytes) {
  CheckRecordNumber(n, path_);
  if ((fcntl(fd_.get(), F_GETFL) & O_ACCMODE) == O_RDONLY) {
    throw RuntimeError(kErrBadFileMode, 0, path_ + ": opened for reading only");
  }
  // A record is always written whole: short data is padded with zero bytes.
  std::string rec(bytes.substr(0, size_));
  rec.resize(size_, '\0');
  const off_t base = static_cast<off_t>(n - 1) * static_cast<off_t>(size_);
  size_t put = 0;
  while (put < size_) {
    const ssize_t w =
        pwrite(fd_.get(), rec.data() + put, size_ - put, base + static_cast<off_t>(put));
    if (w < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(errno, 0, "write " + path_ + " record " + std::to_string(n));
    }
    put += static_cast<size_t>(w);
  }
}

void RecordFile::LockExclusive() { SetLock(fd_.get(), F_WRLCK); }

void RecordFile::Unlock() { SetLock(fd_.get(), F_UNLCK); }

// ---- FileLock ----

FileLock::FileLock(std::string_view dosName) : fd_(OpenForWriting(dosName, O_RDWR, false)) {
  SetLock(fd_.get(), F_WRLCK);
}

}  // namespace hw
