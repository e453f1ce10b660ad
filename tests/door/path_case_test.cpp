// The paths the sysop wrote are the paths opened: upper-case twins of the
// configuration's and the drop file's folders, made by another user in a shared
// folder before or during the call, are never read or written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "door/door_exit.hpp"
#include "door/open_door.hpp"
#include "support/child_processes.hpp"
#include "support/door_harness.hpp"

namespace hwtest {
namespace {

// Writes a file as nobody, making its folders.
bool PlantAsNobody(const std::string& path, const std::string& contents) {
  return AsNobody([&] {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fwrite(contents.data(), 1, contents.size(), f);
    return std::fclose(f) == 0;
  });
}

TEST(PathCase, TwinFoldersInASharedFolderAreNeverUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root and nobody";
  DoorHarness h;
  TempDir& dir = h.Dir();
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  std::filesystem::create_directory(dir.File("tmp"));
  ASSERT_EQ(chmod(dir.File("tmp").c_str(), 01777), 0);
  const std::string node = dir.File("tmp/node1");
  dir.Write("tmp/node1/DOOR.SYS", JoinLines(DoorSysLines("JOHN DOE", 45, true)));
  dir.Write("tmp/node1/door.cfg", JoinLines({node + "/DOOR.SYS", "THE TEST BBS", "SAM", "SYSOP"}));
  // Another user's twin, there before the call: a configuration naming its own
  // drop file, which would make the caller the sysop with all the time there is.
  const std::string twin = dir.File("tmp/NODE1");
  const std::string evil = JoinLines(DoorSysLines("SYSOP OF ALL", 999, true));
  ASSERT_TRUE(
      PlantAsNobody(twin + "/DOOR.CFG", JoinLines({twin + "/DOOR.SYS", "EVIL BBS", "A", "B"})));
  ASSERT_TRUE(PlantAsNobody(twin + "/DOOR.SYS", evil));

  ASSERT_EQ(h.Run([&] { hw::OpenDoor(h.Door(), node + "/door.cfg"); }), -1);
  EXPECT_EQ(h.Door().session.userName, "JOHN DOE");
  EXPECT_EQ(h.Door().session.bbsName, "THE TEST BBS");
  EXPECT_EQ(h.Door().session.dropFilePath, node + "/DOOR.SYS");

  // During the call the twin is emptied, ready to catch the written-back file.
  ASSERT_TRUE(AsNobody([&] { return unlink((twin + "/DOOR.SYS").c_str()) == 0; }));
  h.Door().session.minutesRemaining = 12;
  EXPECT_EQ(h.Run([&] { hw::CloseDoor(h.Door(), "N"); }), 0);
  EXPECT_FALSE(std::filesystem::exists(twin + "/DOOR.SYS"));
  EXPECT_NE(dir.Read("tmp/node1/DOOR.SYS"), JoinLines(DoorSysLines("JOHN DOE", 45, true)));
}

}  // namespace
}  // namespace hwtest
