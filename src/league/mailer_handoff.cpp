/*
 * Passes files to a mailer either by renaming them into a folder it watches or by adding their
 * paths to a node's flow file. A sweep first tries to take the node's busy flag, then reads what
 * the flow files already list, and appends the spool files that are missing from them. Without the
 * flag it writes nothing and hands paths back to the caller. The flag is released when the sweep's
 * BusyFlag object goes out of scope, also when an exception ends the sweep.
 */
#include "league/mailer_handoff.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

#include "league/league_error.hpp"
#include "platform/files.hpp"

namespace league {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFlowSuffixes[] = {".clo", ".hlo", ".flo", ".dlo", ".ilo"};

// The paths the node's flow files list, whatever their prefix (^ # ~ or none).
std::set<std::string> ListedPaths(const std::string& flowBase) {
  std::set<std::string> listed;
  for (const char* suffix : kFlowSuffixes) {
    const std::string flow = flowBase + suffix;
    if (!hw::FileLength(flow)) continue;
    for (std::string line : hw::ReadTextLines(flow)) {
      // One leading mark is dropped, so "^/out/a.zqs" and "/out/a.zqs" both count as the path
      // "/out/a.zqs".
      if (!line.empty() && (line[0] == '^' || line[0] == '#' || line[0] == '-' || line[0] == '~')) {
        line.erase(0, 1);
      }
      listed.insert(line);
    }
  }
  return listed;
}

// The node's .bsy, held for the life of the object, or not at all.
class BusyFlag {
 public:
  BusyFlag(std::string path, int64_t staleSeconds) : path_(std::move(path)) {
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
    // O_EXCL makes creation the test itself: of several programs trying at once, one succeeds and
    // the others get EEXIST.
    int fd = open(path_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    struct stat st {};
    if (fd < 0 && errno == EEXIST && staleSeconds > 0 && stat(path_.c_str(), &st) == 0 &&
        time(nullptr) - st.st_mtime > staleSeconds && unlink(path_.c_str()) == 0) {
      // The second try is exclusive too, so if another program makes the flag right after the
      // unlink, this one goes without.
      fd = open(path_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    }
    // A flag held by someone else is an ordinary outcome, reported through Held(); a failure such
    // as a missing permission throws.
    if (fd < 0 && errno != EEXIST)
      throw LeagueError("cannot make " + path_ + ": " + strerror(errno));
    held_ = fd >= 0;
    if (held_) {
      const std::string pid = std::to_string(getpid()) + "\n";
      (void)!write(fd, pid.data(), pid.size());
      close(fd);
    }
  }
  ~BusyFlag() {
    // Without this test, an object that never got the flag would delete another program's.
    if (held_) unlink(path_.c_str());
  }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
  bool Held() const { return held_; }

 private:
  std::string path_;
  bool held_ = false;
};

// Flow files are LF text; one write, so two writers' lines never interleave.
void AppendFlowLine(const std::string& flow, const std::string& path) {
  const int fd = open(flow.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) throw LeagueError("cannot open " + flow + ": " + strerror(errno));
  const std::string line = "^" + path + "\n";
  const ssize_t n = write(fd, line.data(), line.size());
  // Saved at once, because close may overwrite errno. A short write sets no errno, so it is
  // reported as a full disk.
  const int err = errno;
  close(fd);
  if (n != static_cast<ssize_t>(line.size())) {
    throw LeagueError("cannot write " + flow + ": " + strerror(n < 0 ? err : ENOSPC));
  }
}

}  // namespace

void PutInFilebox(const std::string& filebox, const std::string& name, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(filebox, ec);
  // The hidden file sits in the same folder as the final one, so the rename stays within one file
  // system and is atomic.
  const std::string hidden = filebox + "/." + name;
  hw::WriteFileAtomic(hidden, bytes);
  if (rename(hidden.c_str(), (filebox + "/" + name).c_str()) != 0) {
    const std::string why = strerror(errno);
    unlink(hidden.c_str());
    throw LeagueError("cannot rename into " + filebox + ": " + why);
  }
}

std::vector<std::string> SweepIntoFlow(const std::string& spool, const std::string& flowBase,
                                       Flavour flavour, int64_t staleSeconds) {
  std::vector<std::string> left;
  std::error_code ec;
  if (!fs::is_directory(spool, ec)) return left;
  // The flag is taken before the lists are read, so no program that honours it can change them
  // between the reading and the appending.
  BusyFlag busy(flowBase + ".bsy", staleSeconds);
  const std::set<std::string> listed =
      busy.Held() ? ListedPaths(flowBase) : std::set<std::string>{};
  for (const auto& entry : fs::directory_iterator(spool, ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.empty() || name[0] == '.') continue;
    // Listed paths are compared as text, so a relative spool is made absolute first; otherwise one
    // file could be listed under two spellings.
    const std::string path = fs::absolute(entry.path()).string();
    if (listed.count(path)) continue;
    if (!busy.Held()) {
      left.push_back(path);
      continue;
    }
    // The base "/out/node" with flavour 'h' gives "/out/node.hlo". The letters c, h, f, d and i
    // lead to a suffix ListedPaths reads, so the next sweep finds the line.
    AppendFlowLine(flowBase + "." + flavour + "lo", path);
  }
  return left;
}

// The path must be spelled as the sweep wrote it, in absolute form, since the match is exact.
bool StillListed(const std::string& flowBase, const std::string& path) {
  return ListedPaths(flowBase).count(path) > 0;
}

}  // namespace league
