#pragma once
// File operations of the door: text lines, whole-file rewrites, fixed records,
// locks. Every failure throws the matching RuntimeError. All names are DOS-style
// and resolved through ResolveDosPath; whatever is written lands where
// PlaceForWriting (file_place.hpp) says: links and devices are followed only
// where the sysop placed them. Messages name files as they were written.
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.hpp"

namespace hw {

// Whether the file can be opened for reading (a directory cannot).
bool CanOpenForReading(std::string_view dosName);

// Lines of a text file, each without its line end (CR LF, LF, or a lone CR
// before LF), at most maxLines (0 = all). A missing file throws error 53.
std::vector<std::string> ReadTextLines(std::string_view dosName, size_t maxLines = 0);

// The lines of a text file one at a time, split as ReadTextLines splits them
// (the same line ends, the same longest line and the same error past it), for
// files that may be too large to hold (screen files). Opened as FileReader.
class TextLineReader {
 public:
  explicit TextLineReader(std::string_view dosName);
  ~TextLineReader();
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;
  // The next line without its line end; false after the last.
  bool Next(std::string& line);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A whole text file as lines (line ends as for ReadTextLines, CR CR LF being one),
// and whether every line ended in a bare LF, as Unix programs write them.
struct TextFile {
  std::vector<std::string> lines;
  bool lfOnly = false;
};
// A file longer than maxBytes is refused before it is read: RuntimeError 14
// (Out of String Space) whose detail gives the name and the length.
TextFile ReadTextFile(std::string_view dosName, uint64_t maxBytes);

// Writes lines, each ended by lineEnd (CR LF unless given), to a temporary file
// in the same directory and renames it over the old one. A link the sysop placed
// is followed (the file it names is replaced), a device or FIFO the sysop placed
// is written into. Where no temporary file can be made beside it, an existing
// file is rewritten in place, old or new at every moment: a shorter text is
// padded with Ctrl-Z (where DOS text ends) to the old length, flushed, then cut.
// How far a rewrite goes. Every rewrite leaves each reader the old file or the
// new one (the rename). kPowerCut also flushes the new file before the rename
// and the folder after it, so that it survives a power cut: the game's own
// files. kReaders flushes nothing: a file that is read at once and means
// nothing after a restart (the drop file the BBS reads back as the door exits,
// from the page cache; after a power cut there is no call to go back to).
enum class Durability { kPowerCut, kReaders };

void WriteTextFileAtomic(std::string_view dosName, const std::vector<std::string>& lines,
                         std::string_view lineEnd = "\r\n",
                         Durability durability = Durability::kPowerCut);
// The same with raw contents, which have no padding: rewritten in place only
// when not shorter than the old file.
void WriteFileAtomic(std::string_view dosName, std::string_view contents);
// Appends one line ended by CR LF (creating the file).
void AppendLine(std::string_view dosName, std::string_view line);
// Whole contents of a file (small files only: drop files, screens).
std::string ReadWholeFile(std::string_view dosName);
// A file read from its start a piece at a time, for files that may be too large
// to hold (screen files). Opened (a regular file only) for the object's life.
class FileReader {
 public:
  explicit FileReader(std::string_view dosName);
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  // Up to `size` next bytes into out; 0 at the end of the file.
  size_t Read(char* out, size_t size);

 private:
  std::string path_;
  UniqueFd fd_;
};
// Copies a DOS text file (the bulletin copies) as WriteTextFileAtomic writes;
// throws on failure.
void CopyFile(std::string_view fromDos, std::string_view toDos);
// Removes the temporary files of rewrites that never finished (the door killed
// between writing one and renaming it) from the folder dosName names, or the
// folder of the file it names: those older than a day that no writer holds
// locked. Returns how many.
size_t RemoveStaleTemporaryFiles(std::string_view dosName, time_t now);
// Deletes a file; a missing file is not an error. In a folder the door may not
// remove files from, a plain file it may write is emptied instead (the sysop's
// pre-made file stays in place for the next write).
void DeleteFile(std::string_view dosName);
// Length in bytes, nullopt when missing or not a regular file (a folder, a
// FIFO, a device). Files opened for reading must be regular files too.
std::optional<uint64_t> FileLength(std::string_view dosName);

// A file of fixed-length records, read and written record by record (pread /
// pwrite at (n - 1) x size). Opened for the life of the object; created when
// missing when opened for writing.
class RecordFile {
 public:
  enum class Mode { kRead, kReadWrite };
  RecordFile(std::string_view dosName, size_t recordSize, Mode mode);
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  size_t RecordSize() const { return size_; }
  const std::string& Path() const { return path_; }  // the name it was opened by
  // Whole records in the file (a partial last record is not counted).
  uint32_t Count() const;
  // Record n (1-based). A record past the end (or partial) throws kErrInputPastEnd
  // unless allowShort, which pads a partial/missing record with zero bytes.
  std::string Read(uint32_t n, bool allowShort = false) const;
  // Up to count whole records from record first (1-based) into out, which holds
  // count x RecordSize() bytes, in as few reads as the system allows. Returns the
  // number of whole records read: fewer only at the end of the file.
  uint32_t ReadRecords(uint32_t first, uint32_t count, char* out) const;
  void Write(uint32_t n, std::string_view bytes);
  // Exclusive fcntl lock of the whole file for read-modify-write across nodes;
  // released by Unlock or when the object is destroyed.
  void LockExclusive();
  void Unlock();
  int Fd() const { return fd_.get(); }

 private:
  size_t ReadFrom(uint32_t n, char* out, size_t bytes) const;
  std::string path_;  // as given, for the errors' details
  UniqueFd fd_;
  size_t size_;
};

// An exclusive fcntl lock held on a lock file for the life of the object; used to
// serialise read-modify-write of files that are rewritten whole (the top ten).
class FileLock {
 public:
  explicit FileLock(std::string_view dosName);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  UniqueFd fd_;
};

}  // namespace hw
