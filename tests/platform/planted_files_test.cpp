// Links, devices and FIFOs another user planted where the door writes, in a
// shared folder (sticky and writable by all, like /tmp): no file outside the
// folder changes, no device or FIFO receives a byte; the sysop's own link and
// /dev/null still take what is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/file_place.hpp"
#include "platform/files.hpp"
#include "support/child_processes.hpp"
#include "support/temp_dir.hpp"

namespace hw {
namespace {

using hwtest::AsNobody;
using hwtest::kNobody;

// The door's writes, each under the name it uses.
struct Write {
  const char* name;
  std::function<void(const std::string& path)> run;
};

const Write kWrites[] = {
    {"ZQKWZ1.BLT", [](const std::string& p) { WriteTextFileAtomic(p, {"list"}); }},
    {"BULL5.TXT", [](const std::string& p) { CopyFile("ZQKWZ1.BLT", p); }},
    {"DOOR.SYS",
     [](const std::string& p) {
       WriteTextFileAtomic(p, {"COM1:", "38400"});
     }},
    {"CALLS.LOG", [](const std::string& p) { AppendLine(p, "$(id>/tmp/x) | node 1"); }},
    {"ZQKWZ.LOG", [](const std::string& p) { AppendLine(p, "JOHN DOE"); }},
    {"PLAYERS.DAT",
     [](const std::string& p) { RecordFile(p, 64, RecordFile::Mode::kReadWrite).Write(1, "x"); }},
    {"ZQKWZ1.LCK", [](const std::string& p) { FileLock lock(p); }},
};

class PlantedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root and nobody";
    ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
    dir_.Write("ZQKWZ1.BLT", "list\r\n");
    dir_.Write("outside/secret", "root only\n");
    ASSERT_EQ(chmod(dir_.File("outside/secret").c_str(), 0600), 0);
    std::filesystem::create_directory(dir_.File("shared"));
    ASSERT_EQ(chmod(dir_.File("shared").c_str(), 01777), 0);
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    struct stat pty {};
    ASSERT_EQ(fstat(slave_, &pty), 0);
    ptyDevice_ = pty.st_rdev;
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    UnpinFolders();
  }

  // Whatever reached the pty's other side, read without waiting.
  std::string FromPty() {
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    char buf[256];
    const ssize_t n = read(master_, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }

  hwtest::TempDir dir_;
  int master_ = -1, slave_ = -1;
  dev_t ptyDevice_ = 0;
};

TEST_F(PlantedFiles, NothingIsWrittenThroughWhatAnotherUserPlanted) {
  const std::string secret = dir_.File("outside/secret");
  for (const bool pinned : {false, true}) {
    for (const Write& w : kWrites) {
      for (const char* planted : {"link", "fifo", "device", "link to device"}) {
        SCOPED_TRACE(std::string(w.name) + ", " + planted + (pinned ? ", pinned folder" : ""));
        const std::string path = dir_.File("shared/" + std::string(w.name));
        const std::string kind = planted;
        // A device node of nobody's: only root can make one, so it is handed over.
        if (kind == "device") {
          ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, ptyDevice_), 0);
          ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0);
        }
        const std::string ptyName = ttyname(slave_);
        ASSERT_TRUE(AsNobody([&] {
          if (kind == "link") return symlink(secret.c_str(), path.c_str()) == 0;
          if (kind == "fifo") return mkfifo(path.c_str(), 0666) == 0;
          if (kind == "link to device") return symlink(ptyName.c_str(), path.c_str()) == 0;
          return true;
        }));
        const int reader = kind == "fifo" ? open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        if (pinned) PinFolderOf(path);
        EXPECT_ANY_THROW(w.run(path));
        EXPECT_EQ(dir_.Read("outside/secret"), "root only\n");
        EXPECT_EQ(FromPty(), "");
        if (reader >= 0) {
          char c;
          EXPECT_LE(read(reader, &c, 1), 0);
          close(reader);
        }
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kNobody) << "what was planted stays as it was";
        std::filesystem::remove(path);
        UnpinFolders();
      }
    }
  }
  // The folder holds nothing the door left behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.File("shared")));
}

// The sysop's own link, in a folder of the sysop's inside the shared one, and
// /dev/null (even reached through a shared folder) take the bulletin; a link of
// the sysop's lying directly in the shared folder does not count as the sysop's.
TEST_F(PlantedFiles, TheSysopsOwnLinksAndDevNullStillWork) {
  std::filesystem::create_directory(dir_.File("shared/bbs"));
  dir_.Write("bulletins/BULL5.TXT", "old list\r\n");
  ASSERT_EQ(
      symlink(dir_.File("bulletins/BULL5.TXT").c_str(), dir_.File("shared/bbs/BULL5").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", dir_.File("NUL").c_str()), 0);
  CopyFile("ZQKWZ1.BLT", dir_.File("shared/bbs/BULL5"));
  EXPECT_EQ(dir_.Read("bulletins/BULL5.TXT"), "list\r\n");
  EXPECT_NO_THROW(CopyFile("ZQKWZ1.BLT", "/dev/null"));
  EXPECT_NO_THROW(CopyFile("ZQKWZ1.BLT", dir_.File("NUL")));
  EXPECT_NO_THROW(AppendLine("/dev/null", "a line"));

  ASSERT_EQ(symlink(dir_.File("bulletins/BULL5.TXT").c_str(), dir_.File("shared/BULL6").c_str()),
            0);
  EXPECT_ANY_THROW(CopyFile("ZQKWZ1.BLT", dir_.File("shared/BULL6")));
}

}  // namespace
}  // namespace hw
