#include "platform/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/errors.hpp"
#include "platform/little_endian.hpp"
#include "platform/path_problem.hpp"
#include "support/temp_dir.hpp"

namespace hw {
namespace {

using Lines = std::vector<std::string>;

template <typename F>
int16_t ErrorNumberOf(F f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.number;
  }
  return 0;
}

// The lines as a TextLineReader gives them, one at a time.
Lines StreamedLines(const std::string& name) {
  TextLineReader reader(name);
  Lines lines;
  for (std::string line; reader.Next(line);) lines.push_back(line);
  return lines;
}

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

TEST(ErrorNumberFromErrno, MapsFileFailures) {
  const std::pair<int, int16_t> cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 70}, {EPERM, 70},        {ENOSPC, 61},
      {EISDIR, 75}, {EIO, 57},     {EBADF, 52},  {ENAMETOOLONG, 64}, {EXDEV, 57},
  };
  for (const auto& [err, number] : cases) EXPECT_EQ(ErrorNumberFromErrno(err), number) << err;
  EXPECT_EQ(ErrorNumberOf([] { ThrowFileError(ENOSPC, 12); }), 61);
}

// A full disk or a refused write names the file and what the system said, so
// the sysop's report is more than "Disk full in Line 0".
TEST(ThrowFileError, DetailNamesTheFileAndTheSystemsWords) {
  try {
    ThrowFileError(ENOSPC, 0, "write ZQKWZ.LOG");
    FAIL() << "no throw";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, 61);
    EXPECT_EQ(e.detail, "write ZQKWZ.LOG: No space left on device");
  }
}

// Every failure of a file operation says which file (and record or line) and
// what is wrong, in the error's one detail, which what() gives as well.
TEST(FileErrors, NameTheFileAndWhereInIt) {
  hwtest::TempDir dir;
  dir.Write("SCORES.DAT", std::string(10, 'x'));
  dir.Write("LONG.TXT", std::string(70000, 'x'));
  dir.Write("LONG3.TXT", "a\r\n\r\r" + std::string(70000, 'x'));
  std::filesystem::create_directory(dir.File("FOLDER"));
  std::filesystem::create_symlink(dir.File("LOOP"), dir.File("LOOP"));
  const std::string scores = dir.File("SCORES.DAT");
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { RecordFile(scores, 4, RecordFile::Mode::kRead).Read(3); },
       scores + " record 3: 2 of its 4 bytes"},
      {[&] { RecordFile(scores, 4, RecordFile::Mode::kRead).Read(9); },
       scores + " record 9: past the end"},
      {[&] { RecordFile(scores, 4, RecordFile::Mode::kRead).Write(1, "abcd"); },
       scores + ": opened for reading only"},
      {[&] { ReadTextLines(dir.File("FOLDER")); }, dir.File("FOLDER") + ": is a folder"},
      {[&] { ReadTextLines(dir.File("LONG.TXT")); },
       dir.File("LONG.TXT") + " line 1: longer than 65535 bytes"},
      {[&] { StreamedLines(dir.File("LONG3.TXT")); },
       dir.File("LONG3.TXT") + " line 4: longer than 65535 bytes"},
      {[&] { StreamedLines(dir.File("FOLDER")); }, dir.File("FOLDER") + ": is a folder"},
  };
  for (const auto& [operation, detail] : cases) {
    try {
      operation();
      ADD_FAILURE() << "no error for " << detail;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.detail, detail);
      EXPECT_EQ(std::string(e.what()), e.detail);
    }
  }
  EXPECT_EQ(PathProblem(dir.File("FOLDER")), "is a folder");
  EXPECT_EQ(PathProblem(dir.File("LOOP")), "too many links");
  EXPECT_EQ(PathProblem("/dev/null"), "is not a regular file");
  EXPECT_EQ(PathProblem(dir.File("GONE")), "no such file");
  EXPECT_EQ(PathProblem(dir.File("GONE/X")), "no such folder " + dir.File("GONE"));
  EXPECT_EQ(PathProblem(scores), "");
}

TEST(ReadTextLines, AnyLineEnd) {
  hwtest::TempDir dir;
  const std::pair<std::string, Lines> cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r\n\nc", {"a", "b", "", "c"}},
      {"\r\n\r\n", {"", ""}},
      {"a\r", {"a"}},
      // CR CR LF (a CR LF written through a text-mode stream) ends one line;
      // CR CR without LF ends two.
      {"a\r\r\nb", {"a", "b"}},
      {"a\r\rb\r\r\r\n", {"a", "", "b", ""}},
      {"x\tz \xB0\r\n", {"x\tz \xB0"}},
      // Line ends split between the small pieces a file read line by line is read in.
      {std::string(4095, 'y') + "\r\nz", {std::string(4095, 'y'), "z"}},
      {std::string(4094, 'y') + "\r\r\nz", {std::string(4094, 'y'), "z"}},
      {std::string(4095, 'y') + "\r\rz", {std::string(4095, 'y'), "", "z"}},
  };
  for (const auto& [contents, expected] : cases) {
    dir.Write("T.TXT", contents);
    EXPECT_EQ(ReadTextLines("t.txt"), expected) << testing::PrintToString(contents);
    EXPECT_EQ(StreamedLines("t.txt"), expected) << testing::PrintToString(contents);
  }
}

TEST(ReadTextLines, LimitsAndErrors) {
  hwtest::TempDir dir;
  dir.Write("five.txt", "1\r\n2\r\n3\r\n4\r\n5\r\n");
  EXPECT_EQ(ReadTextLines("FIVE.TXT", 2), (Lines{"1", "2"}));
  EXPECT_EQ(ReadTextLines("FIVE.TXT", 9).size(), 5u);

  // The longest line allowed, with its CR LF split across the reader's 64 KiB chunks.
  const std::string longest(65535, 'x');
  dir.Write("long.txt", longest + "\r\nb");
  EXPECT_EQ(ReadTextLines("long.txt"), (Lines{longest, "b"}));
  EXPECT_EQ(StreamedLines("long.txt"), (Lines{longest, "b"}));

  dir.Write("toolong.txt", std::string(200000, 'x'));
  EXPECT_EQ(ErrorNumberOf([] { ReadTextLines("toolong.txt"); }), 14);
  EXPECT_EQ(ErrorNumberOf([] { ReadTextLines("missing.txt"); }), 53);
  EXPECT_EQ(ErrorNumberOf([] { StreamedLines("missing.txt"); }), 53);
  EXPECT_EQ(ErrorNumberOf([] { ReadTextLines("five.txt\\x"); }), 76);
  EXPECT_EQ(ErrorNumberOf([] { ReadTextLines("."); }), 75);
}

TEST(WholeFiles, ReadLengthExistsDelete) {
  hwtest::TempDir dir;
  const std::string binary("a\0b\r\n\xFF", 6);
  dir.Write("Data.Bin", binary);
  EXPECT_EQ(ReadWholeFile("DATA.BIN"), binary);
  EXPECT_EQ(FileLength("data.bin"), 6u);
  EXPECT_EQ(FileLength("none.bin"), std::nullopt);
  EXPECT_TRUE(CanOpenForReading("data.bin"));
  EXPECT_FALSE(CanOpenForReading("none.bin"));
  EXPECT_FALSE(CanOpenForReading("."));
  ASSERT_EQ(mkfifo(dir.File("PIPE").c_str(), 0600), 0);
  EXPECT_TRUE(CanOpenForReading("pipe"));  // answered without waiting for a writer
  DeleteFile("DATA.BIN");
  EXPECT_EQ(FileLength("Data.Bin"), std::nullopt);
  DeleteFile("DATA.BIN");  // already gone: not an error
  EXPECT_EQ(ErrorNumberOf([] { ReadWholeFile("DATA.BIN"); }), 53);
}

TEST(AtomicRewrite, ReplacesWholeKeepsModeAndLeavesNoTemporaryFile) {
  hwtest::TempDir dir;
  dir.Write("TOPTEN.DAT", "old contents that are longer than the new ones\r\n");
  ASSERT_EQ(chmod(dir.File("TOPTEN.DAT").c_str(), 0640), 0);
  WriteTextFileAtomic("topten.dat", {" 120 ,ANN", "", " 90 ,BOB"});
  EXPECT_EQ(dir.Read("TOPTEN.DAT"), " 120 ,ANN\r\n\r\n 90 ,BOB\r\n");
  struct stat st {};
  ASSERT_EQ(stat(dir.File("TOPTEN.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  WriteFileAtomic("NEW.BIN", std::string("\0\1", 2));
  EXPECT_EQ(dir.Read("NEW.BIN"), std::string("\0\1", 2));
  EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"TOPTEN.DAT", "NEW.BIN"}));
}

TEST(AtomicRewrite, WritesThroughASymbolicLink) {
  hwtest::TempDir dir;
  dir.Write("real/DOOR.SYS", "old");
  ASSERT_EQ(symlink("real/DOOR.SYS", dir.File("DOOR.SYS").c_str()), 0);
  WriteFileAtomic("DOOR.SYS", "new");
  EXPECT_EQ(dir.Read("real/DOOR.SYS"), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("DOOR.SYS")));
}

TEST(AtomicRewrite, FailureLeavesOldStateAndNoTemporaryFile) {
  hwtest::TempDir dir;
  std::filesystem::create_directory(dir.File("BULLETIN"));
  // Renaming a file over a directory fails after the temporary file is written.
  EXPECT_EQ(ErrorNumberOf([] { WriteFileAtomic("bulletin", "text"); }), 75);
  EXPECT_EQ(ErrorNumberOf([] { WriteFileAtomic("nodir\\x.txt", "text"); }), 53);
  EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"BULLETIN"}));
}

// Runs f in a child process that has no right to create files in a directory
// with mode 0555 (root is made "nobody" for it); returns f's result.
template <typename F>
bool AsUnprivilegedChild(F f) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    bool ok = false;
    try {
      ok = f();
    } catch (...) {
    }
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(AtomicRewrite, WritableFileInAReadOnlyDirectoryIsRewrittenInPlace) {
  hwtest::TempDir dir;
  dir.Write("bbs/DOOR.SYS", "old contents");
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.File("bbs/DOOR.SYS").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.File("bbs").c_str(), 0555), 0);
  const std::string doorSys = dir.File("bbs/door.sys");
  const std::string newFile = dir.File("bbs/NEW.SYS");
  // A text goes in shorter (cut once it is on disk); raw bytes, which have no
  // padding their format ignores, only at the same length or longer.
  EXPECT_TRUE(AsUnprivilegedChild([&] {
    if (ErrorNumberOf([&] { WriteFileAtomic(doorSys, "new"); }) != kErrPermissionDenied)
      return false;
    WriteFileAtomic(doorSys, "old contents, longer");
    WriteTextFileAtomic(doorSys, {"new"});
    return ErrorNumberOf([&] { WriteFileAtomic(newFile, "x"); }) == kErrPermissionDenied;
  }));
  chmod(dir.File("bbs").c_str(), 0755);
  EXPECT_EQ(dir.Read("bbs/DOOR.SYS"), "new\r\n");
  EXPECT_EQ(Entries(dir.File("bbs")), (std::set<std::string>{"DOOR.SYS"}));
}

// Only the door's own temporary files go, and only those a day old that no
// writer holds; the folder of a file named is the one cleaned.
TEST(StaleTemporaryFiles, OnlyOldUnlockedOnesOfTheDoorAreRemoved) {
  hwtest::TempDir dir;
  const time_t now = time(nullptr);
  const timespec aged[2] = {{now - 25 * 3600, 0}, {now - 25 * 3600, 0}};
  for (const char* name : {"ZQKWZ1.BUL.hwtmp-a1B2c3", "DOOR.SYS.hwtmp-zzzzzz", "held.hwtmp-123456",
                           "young.hwtmp-abcdef", "NOTES.hwtmp-toolongname", "SAVE.ABCDEF"}) {
    dir.Write(std::string("bbs/") + name, "x");
    if (std::string(name) != "young.hwtmp-abcdef") {
      ASSERT_EQ(utimensat(AT_FDCWD, dir.File(std::string("bbs/") + name).c_str(), aged, 0), 0);
    }
  }
  const int held = open(dir.File("bbs/held.hwtmp-123456").c_str(), O_RDWR);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  ASSERT_EQ(fcntl(held, F_OFD_SETLK, &fl), 0);
  EXPECT_EQ(RemoveStaleTemporaryFiles("BBS\\DOOR.SYS", now), 2u);
  close(held);
  EXPECT_EQ(Entries(dir.File("bbs")),
            (std::set<std::string>{"held.hwtmp-123456", "young.hwtmp-abcdef",
                                   "NOTES.hwtmp-toolongname", "SAVE.ABCDEF"}));
  EXPECT_EQ(RemoveStaleTemporaryFiles("bbs", now), 1u);  // no longer held
}

TEST(AppendAndCopy, AppendCreatesAndAddsCrLf) {
  hwtest::TempDir dir;
  AppendLine("HATCHW.ERR", "first");
  AppendLine("hatchw.err", "second");
  EXPECT_EQ(dir.Read("HATCHW.ERR"), "first\r\nsecond\r\n");
}

TEST(AppendAndCopy, CopyIsByteExactAndReplacesTheTarget) {
  hwtest::TempDir dir;
  std::string big;
  for (int i = 0; i < 200000; ++i) big.push_back(static_cast<char>(i * 7));
  dir.Write("Bulls/TOPTEN.ANS", big);
  dir.Write("out/TARGET.ANS", "old");
  CopyFile("bulls\\topten.ans", "OUT\\target.ans");
  EXPECT_EQ(dir.Read("out/TARGET.ANS"), big);
  EXPECT_EQ(Entries(dir.File("out")), (std::set<std::string>{"TARGET.ANS"}));

  EXPECT_EQ(ErrorNumberOf([] { CopyFile("missing.ans", "out\\target.ans"); }), 53);
  EXPECT_EQ(dir.Read("out/TARGET.ANS"), big);

  // A directory as destination receives the file under its own name.
  CopyFile("bulls\\topten.ans", "OUT\\");
  CopyFile("BULLS\\TOPTEN.ANS", "out");
  EXPECT_EQ(dir.Read("out/TOPTEN.ANS"), big);
  EXPECT_EQ(Entries(dir.File("out")), (std::set<std::string>{"TARGET.ANS", "TOPTEN.ANS"}));
}

TEST(RecordFile, CountsWholeRecordsAndPadsOnlyWhenAsked) {
  hwtest::TempDir dir;
  dir.Write("REC.DAT", "0123456789abcdefghijKLMNO");  // two records of 10 and a half
  RecordFile file("rec.dat", 10, RecordFile::Mode::kRead);
  EXPECT_EQ(file.Count(), 2u);
  EXPECT_EQ(file.Read(1), "0123456789");
  EXPECT_EQ(file.Read(2), "abcdefghij");
  EXPECT_EQ(ErrorNumberOf([&] { file.Read(3); }), kErrInputPastEnd);
  EXPECT_EQ(file.Read(3, true), std::string("KLMNO\0\0\0\0\0", 10));
  EXPECT_EQ(file.Read(4, true), std::string(10, '\0'));
  EXPECT_EQ(ErrorNumberOf([&] { file.Read(0); }), kErrBadRecordNumber);
  EXPECT_EQ(ErrorNumberOf([&] { file.Write(1, "x"); }), kErrBadFileMode);
}

TEST(RecordFile, WriteCreatesExtendsAndOverwritesInPlace) {
  hwtest::TempDir dir;
  EXPECT_EQ(ErrorNumberOf([] { RecordFile("none.dat", 4, RecordFile::Mode::kRead); }), 53);
  {
    RecordFile file("PLAYERS.DAT", 4, RecordFile::Mode::kReadWrite);
    EXPECT_EQ(file.Count(), 0u);
    file.Write(3, "CCCC");
    file.Write(1, "AAAAAAAA");  // cut to the record
    file.Write(2, "B");         // padded with zeros
    EXPECT_EQ(file.Count(), 3u);
    file.Write(1, "aaaa");
  }
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), std::string("aaaaB\0\0\0CCCC", 12));
}

// Each process adds `perProcess` records at the end, under the lock, so both
// must see each other's records: none is written over. Reading the last record
// between counting and writing widens the window an unlocked append would lose in.
void AppendRecords(const char* tag, int perProcess) {
  RecordFile file("SHARED.DAT", 8, RecordFile::Mode::kReadWrite);
  for (int i = 0; i < perProcess; ++i) {
    file.LockExclusive();
    const uint32_t count = file.Count();
    if (count > 0) (void)file.Read(count);
    std::string rec(8, ' ');
    PutText(rec, 0, 4, tag);
    PutI32(rec, 4, i);
    file.Write(count + 1, rec);
    file.Unlock();
  }
}

TEST(Locks, TwoProcessesAppendRecordsWithoutLosingAny) {
  hwtest::TempDir dir;
  constexpr int kPerProcess = 2000;
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char go;
    close(start[1]);
    const bool started = read(start[0], &go, 1) == 1;
    try {
      if (started) AppendRecords("KID", kPerProcess);
    } catch (...) {
      _exit(1);
    }
    _exit(started ? 0 : 1);
  }
  close(start[0]);
  ASSERT_EQ(write(start[1], "g", 1), 1);  // both begin together
  close(start[1]);
  AppendRecords("DAD", kPerProcess);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  RecordFile file("SHARED.DAT", 8, RecordFile::Mode::kRead);
  ASSERT_EQ(file.Count(), 2u * kPerProcess);
  std::set<std::pair<std::string, int32_t>> seen;
  for (uint32_t n = 1; n <= file.Count(); ++n) {
    const std::string rec = file.Read(n);
    seen.emplace(GetText(rec, 0, 4), GetI32(rec, 4));
  }
  EXPECT_EQ(seen.size(), 2u * kPerProcess);
}

// Whether another process would have to wait for a write lock on path.
bool LockedElsewhere(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(path.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool busy =
        fd >= 0 && fcntl(fd, F_SETLK, &fl) != 0 && (errno == EAGAIN || errno == EACCES);
    _exit(busy ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(Locks, HeldUntilReleasedEvenWhenTheFileIsOpenedAgain) {
  hwtest::TempDir dir;
  {
    FileLock lock("TOPTEN.LCK");
    EXPECT_TRUE(LockedElsewhere(dir.File("TOPTEN.LCK")));
    (void)ReadWholeFile("topten.lck");  // another descriptor opened and closed
    EXPECT_TRUE(LockedElsewhere(dir.File("TOPTEN.LCK")));
  }
  EXPECT_FALSE(LockedElsewhere(dir.File("TOPTEN.LCK")));

  RecordFile file("PLAYERS.DAT", 4, RecordFile::Mode::kReadWrite);
  file.LockExclusive();
  {
    RecordFile other("players.dat", 4, RecordFile::Mode::kRead);
    (void)other.Count();
  }
  EXPECT_TRUE(LockedElsewhere(dir.File("PLAYERS.DAT")));
  file.Unlock();
  EXPECT_FALSE(LockedElsewhere(dir.File("PLAYERS.DAT")));
}

}  // namespace
}  // namespace hw
