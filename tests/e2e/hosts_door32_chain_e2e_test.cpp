// The Mystic and WWIV guides' calls: DOOR32.SYS and CHAIN.TXT written as those
// hosts write them on Linux (lower-case names, LF line ends, in the node's temp
// folder), the door on the pty the host gives it, a round played through
// libvterm. No BBS reads these two files back: the door leaves them as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/host_launcher.hpp"
#include "support/temp_dir.hpp"
#include "support/text_lines.hpp"
#include "support/tmux_session.hpp"

namespace hwtest {
namespace {

namespace fs = std::filesystem;

const std::string kDoor = std::string(ZQ_BINARY_DIR) + "/zqtrivia";

// The hosts here write their files with bare LF line ends.
std::string LfLines(const std::vector<std::string>& lines) { return JoinLines(lines, "\n"); }

class Door32ChainCall : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(std::string(ZQ_SOURCE_DIR) + "/sample", dir_.File("zqtrivia"),
             fs::copy_options::recursive);
    int status = -1;
    RunProgram({std::string(ZQ_BINARY_DIR) + "/zqtool", "compile",
                dir_.File("zqtrivia/questions.txt"), dir_.File("zqtrivia/ZQ.DAT")},
               &status);
    ASSERT_EQ(status, 0);
    std::ifstream questions(dir_.File("zqtrivia/questions.txt"));
    for (std::string line; right_.empty() && std::getline(questions, line);) {
      if (line.rfind("Answer:", 0) == 0) right_ = line.substr(line.find_first_not_of(' ', 7), 1);
    }
  }
  // The host's node folder with its drop file, the door's configuration naming
  // it through %PCBNODE%, and the door run as the guide's command line does.
  void PlayFrom(const std::string& nodeFolder, const std::string& dropName,
                const std::string& contents, const std::string& node) {
    fs::create_directories(dir_.File(nodeFolder));
    const std::string drop = nodeFolder + "/" + dropName;
    dir_.Write(nodeFolder + "/" + dropName, contents);
    const ino_t before = dir_.Inode(drop);
    std::string folderTemplate = nodeFolder;
    folderTemplate.replace(folderTemplate.rfind(node), node.size(), "%PCBNODE%");
    dir_.Write("zqtrivia/door.cfg",
               LfLines({dir_.File(folderTemplate + "/" + dropName), "Test BBS", "Sam", "Sysop"}));
    HostedDoor door(HostLine::kPty,
                    {.argv = {"/usr/bin/env", "PCBNODE=" + node, kDoor, "door.cfg", "/FD"},
                     .workDir = dir_.File("zqtrivia")});
    ASSERT_TRUE(door.Started());
    EXPECT_TRUE(PlayOneRound(door.Caller(), right_));
    EXPECT_EQ(door.WaitForExit(), 0);
    EXPECT_EQ(dir_.Inode(drop), before) << "a read-only drop file was replaced";
    EXPECT_EQ(dir_.Read(nodeFolder + "/" + dropName), contents);
  }

  TempDir dir_{false};
  std::string right_;
};

// Mystic on Linux: door32.sys in temp<node>/, comm type 2 (telnet) with handle
// 0: the door gets the connection on a pty as its standard input/output.
TEST_F(Door32ChainCall, MysticDoor32SysOnItsPty) {
  PlayFrom("mystic/temp2", "door32.sys",
           LfLines({"2", "0", "38400", "Mystic BBS v1.12 A48", "14", "Linus Pauling", "linus", "20",
                    "45", "1", "2"}),
           "2");
}

// WWIV on Linux: chain.txt in instance 2's temp folder, seconds left on line
// 16, the board's network node (5) on line 32; the instance is the node.
TEST_F(Door32ChainCall, WwivChainTxtOnItsPty) {
  PlayFrom("wwiv/e/2/temp", "chain.txt",
           LfLines({"3",
                    "maxwell",
                    "James Maxwell",
                    "",
                    "45",
                    "M",
                    "0",
                    "03/19/26",
                    "80",
                    "25",
                    "50",
                    "0",
                    "0",
                    "1",
                    "1",
                    "2700.00",
                    "/wwiv/gfiles/",
                    "/wwiv/data/",
                    "030126.log",
                    "38400",
                    "1",
                    "WWIV Test BBS",
                    "The Sysop",
                    "36000",
                    "120",
                    "0",
                    "0",
                    "0",
                    "0",
                    "8N1",
                    "38400",
                    "5"}),
           "2");
  EXPECT_NE(dir_.Read("zqtrivia/CALLS.LOG")
                .find(" | node 2 | James Maxwell | standard "
                      "input/output, "),
            std::string::npos)
      << dir_.Read("zqtrivia/CALLS.LOG");
}

}  // namespace
}  // namespace hwtest
