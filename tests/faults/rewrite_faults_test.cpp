// The file work of a call's end (top ten, bulletins, their copies, DOOR.SYS)
// with a kill or a full disk injected at each change it makes to a file, by a
// library preloaded into a small program that does that work with the door's
// own code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/door_sys_installation.hpp"
#include "support/temp_dir.hpp"
#include "support/tmux_session.hpp"

extern char** environ;

namespace hwtest {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

const std::string kDoor = std::string(ZQ_BINARY_DIR) + "/zqtrivia";

Files Snapshot(const std::string& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;  // the door's monitor folder, for one
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

void Restore(const std::string& dir, const Files& files) {
  for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
  for (const auto& [name, contents] : files) {
    std::ofstream(dir + "/" + name, std::ios::binary) << contents;
  }
}

// The new content padded with Ctrl-Z to the old length: what a shorter
// rewrite in place holds between its flush and its cut.
bool IsPadded(const std::string& contents, const std::string& now, const std::string& was) {
  return now.size() < was.size() && contents.size() == was.size() &&
         contents.compare(0, now.size(), now) == 0 &&
         contents.find_first_not_of('\x1A', now.size()) == std::string::npos;
}

struct Fault {
  bool noCreate = false;
  long at = 0;  // 0: none
  const char* kind = "kill";
  std::string countFile{};  // where the shim writes how many changes it saw
};

// Runs the exit's file work in dir with the fault; its exit status, or -signal.
int RunExitFiles(const std::string& dir, const Fault& fault, int score = 10) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("LD_PRELOAD", FAULT_SHIM_PATH, 1);
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
    setenv("HW_FAULT_DIR", dir.c_str(), 1);
    if (fault.noCreate) setenv("HW_FAULT_NO_CREATE", "1", 1);
    setenv("HW_FAULT_AT", std::to_string(fault.at).c_str(), 1);
    setenv("HW_FAULT_KIND", fault.kind, 1);
    if (!fault.countFile.empty()) setenv("HW_FAULT_COUNT", fault.countFile.c_str(), 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    const std::string scoreText = std::to_string(score);
    execl(EXIT_FILES_PROBE_PATH, EXIT_FILES_PROBE_PATH, scoreText.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

long CountChanges(const std::string& dir, const Fault& fault, const std::string& countFile) {
  Fault counting = fault;
  counting.at = 0;
  counting.countFile = countFile;
  EXPECT_EQ(RunExitFiles(dir, counting), 0);
  std::ifstream in(countFile);
  long n = 0;
  in >> n;
  return n;
}

// Kills (or full disks) at every change of the exit's rewrites in a folder where
// the door may write its files but not create any, starting each time from the
// files old: each file is left with its old or its new content (or, for a
// shorter one killed between its flush and its cut, the new content padded),
// never empty, and the next call works. Returns the files seen padded.
std::set<std::string> EveryFaultLeavesOldOrNew(const std::string& kind, const Files& old,
                                               TempDir& work, TempDir& twin, TempDir& scratch) {
  std::set<std::string> padded;
  const Fault base{.noCreate = true, .kind = kind.c_str()};
  Restore(work.Path(), old);
  const long changes = CountChanges(work.Path(), base, scratch.File("count"));
  EXPECT_GE(changes, 10);
  for (long at = 1; at <= changes; ++at) {
    SCOPED_TRACE(kind + " at change " + std::to_string(at));
    Restore(work.Path(), old);
    Fault fault = base;
    fault.at = at;
    const int status = RunExitFiles(work.Path(), fault);
    // A full disk fails the call, unless the new bytes fit where the old were.
    if (kind == "kill") {
      EXPECT_EQ(status, -SIGKILL);
    } else {
      EXPECT_TRUE(status == 0 || status == 1) << status;
    }
    const Files after = Snapshot(work.Path());
    // The same call without the fault, in a twin folder, at once.
    Restore(twin.Path(), old);
    EXPECT_EQ(RunExitFiles(twin.Path(), {.noCreate = true}), 0);
    const Files fresh = Snapshot(twin.Path());
    EXPECT_EQ(after.size(), old.size());
    for (const auto& [name, contents] : after) {
      const std::string& was = old.at(name);
      const std::string& now = fresh.at(name);
      EXPECT_TRUE(contents.size() > 0 || was.empty()) << name;
      if (IsPadded(contents, now, was)) padded.insert(name);
      EXPECT_TRUE(contents == was || contents == now || IsPadded(contents, now, was))
          << name << ":\n"
          << contents;
    }
    EXPECT_EQ(RunExitFiles(work.Path(), {.noCreate = true}), 0) << "the next call";
  }
  return padded;
}

TEST(RewriteFaults, InPlaceRewritesNeverLeaveAFileEmpty) {
  TempDir work(false), twin(false), scratch(false);
  WriteDoorSysInstallation(work);
  // The installation as the sysop set it up, after a first call that played
  // (the lock file, the top ten and the bulletins exist); then a call with a
  // higher score rewrites them all.
  ASSERT_EQ(RunExitFiles(work.Path(), {}, 5), 0);
  const Files old = Snapshot(work.Path());
  ASSERT_TRUE(old.count("ZQKWZ1.BUL") && old.count("ANSI.BLT") && old.count("PLAIN.BLT"));
  for (const char* kind : {"kill", "full"})
    EveryFaultLeavesOldOrNew(kind, old, work, twin, scratch);
}

// Files that get shorter (bulletins and a top-ten list longer than the new
// ones, as an older list or the sysop's own bulletin leaves them): a kill at the
// cut leaves the new content padded with Ctrl-Z, which reads as the new one,
// never the old tail a caller would be shown.
TEST(RewriteFaults, AKillAtTheCutOfAShorterRewriteLeavesTheNewContentPadded) {
  TempDir work(false), twin(false), scratch(false);
  WriteDoorSysInstallation(work);
  ASSERT_EQ(RunExitFiles(work.Path(), {}, 5), 0);
  Files old = Snapshot(work.Path());
  const std::set<std::string> shorter = {"ZQKWZ1.BUL", "ZQKWZ1.BLT", "ZQKWZ1G.BLT", "ANSI.BLT",
                                         "PLAIN.BLT"};
  for (const std::string& name : shorter) old[name] += "  99. AN OLD LIST'S TAIL\r\n";
  // Each run's next call read the padded list as the new one.
  EXPECT_EQ(EveryFaultLeavesOldOrNew("kill", old, work, twin, scratch), shorter);
}

// A folder where the door may not create files, with the files it writes made
// empty by the sysop beforehand (as the README asks): the exit fills them in
// place instead of deleting the empty top-ten list it would start afresh.
TEST(RewriteFaults, FilesTheSysopMadeEmptyAreFilledInPlace) {
  TempDir work(false);
  WriteDoorSysInstallation(work);
  for (const char* name :
       {"ZQKWZ1.BUL", "ZQKWZ1.BLT", "ZQKWZ1G.BLT", "ZQKWZ1.LCK", "ANSI.BLT", "PLAIN.BLT"}) {
    work.Write(name, "");
  }
  ASSERT_EQ(RunExitFiles(work.Path(), {.noCreate = true}), 0);
  const Files after = Snapshot(work.Path());
  EXPECT_NE(after.at("ZQKWZ1.BUL").find("NO NAME"), std::string::npos);
  EXPECT_EQ(after.at("ANSI.BLT"), after.at("ZQKWZ1G.BLT"));
  EXPECT_EQ(after.at("PLAIN.BLT"), after.at("ZQKWZ1.BLT"));
  EXPECT_FALSE(after.at("PLAIN.BLT").empty());
}

bool IsTemporary(const std::string& name) { return name.find(".hwtmp-") != std::string::npos; }

// Kills at every change of the exit's rewrites in an ordinary folder leave
// temporary files behind; once a day old, the next start-up removes them and
// nothing else.
TEST(RewriteFaults, StartUpRemovesTheTemporaryFilesOfKilledRewrites) {
  HW_SKIP_WITHOUT_TMUX();
  TempDir work(false), scratch(false);
  WriteDoorSysInstallation(work);
  ASSERT_EQ(RunExitFiles(work.Path(), {}, 5), 0);
  const long changes = CountChanges(work.Path(), {}, scratch.File("count"));
  for (long at = 1; at <= changes; ++at) {
    EXPECT_EQ(RunExitFiles(work.Path(), {.at = at}), -SIGKILL) << at;
  }
  std::vector<std::string> left;
  const time_t twoDaysAgo = time(nullptr) - 2 * 24 * 60 * 60;
  const utimbuf aged{twoDaysAgo, twoDaysAgo};
  for (const auto& [name, contents] : Snapshot(work.Path())) {
    if (!IsTemporary(name)) continue;
    left.push_back(name);
    ASSERT_EQ(utime(work.File(name).c_str(), &aged), 0);
  }
  ASSERT_FALSE(left.empty());
  // Not the door's: a name of its own, a young temporary file, a foreign one.
  work.Write("NOTES.TXT.ABCDEF", "sysop's");
  ASSERT_EQ(utime(work.File("NOTES.TXT.ABCDEF").c_str(), &aged), 0);
  work.Write("DOOR.SYS.hwtmp-young1", "being written");

  TmuxSession console({.command = {kDoor, "LOCAL"}, .workDir = work.Path()});
  ASSERT_TRUE(console.Started());
  ASSERT_TRUE(console.WaitForText("Stand By"));
  std::vector<std::string> remaining;
  for (const auto& [name, contents] : Snapshot(work.Path())) {
    if (IsTemporary(name)) remaining.push_back(name);
  }
  EXPECT_EQ(remaining, std::vector<std::string>{"DOOR.SYS.hwtmp-young1"}) << left.size();
  EXPECT_TRUE(fs::exists(work.File("NOTES.TXT.ABCDEF")));
}

}  // namespace
}  // namespace hwtest
