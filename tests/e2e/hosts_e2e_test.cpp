// One call per host guide in docs/hosts: the real door started as that host
// starts it (its command line, its working folder, its drop file written as it
// writes it, the line handed over as it hands it), a caller on a real terminal
// emulator playing a round, and the drop file the door wrote back.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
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
const std::string kTool = std::string(ZQ_BINARY_DIR) + "/zqtool";
const std::string kTelnetWrapper = std::string(ZQ_SOURCE_DIR) + "/docs/hosts/zqtrivia-telnet";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// A copy of the sample installation with its questions compiled, the folder
// every guide sets as the door's working folder.
class HostCall : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kDoor)) << kDoor;
    fs::copy(std::string(ZQ_SOURCE_DIR) + "/sample", dir_.File("zqtrivia"),
             fs::copy_options::recursive);
    int status = -1;
    const std::string out =
        RunProgram({kTool, "compile", Install("questions.txt"), Install("ZQ.DAT")}, &status);
    ASSERT_EQ(status, 0) << out;
    std::ifstream questions(Install("questions.txt"));
    for (std::string line; std::getline(questions, line);) {
      if (line.rfind("Answer:", 0) == 0) {
        right_ = line.substr(line.find_first_not_of(' ', 7), 1);
        break;
      }
    }
    ASSERT_FALSE(right_.empty());
  }
  std::string Install(const std::string& name = "") const {
    return dir_.File("zqtrivia") + (name.empty() ? "" : "/" + name);
  }
  // A drop file the host writes in its node folder; its inode, to see the
  // door's rewrite (a new file renamed over it).
  ino_t WriteDropFile(const std::string& relative, const std::string& contents) {
    dir_.Write(relative, contents);
    return dir_.Inode(relative);
  }
  void ExpectPlayedTo(HostedDoor& door) {
    ASSERT_TRUE(door.Started());
    EXPECT_TRUE(PlayOneRound(door.Caller(), right_));
    EXPECT_EQ(door.WaitForExit(), 0);
  }
  void ExpectGuestPlayed() {
    const std::string players = dir_.Read("zqtrivia/PLAYERS.DAT");
    ASSERT_EQ(players.size(), 64u);
    EXPECT_EQ(players.substr(0, 12), "TELNET GUEST");
    EXPECT_EQ(players.substr(45, 9), "10       ") << players;
  }

  TempDir dir_{false};
  std::string right_;
};

// DOOR.SYS as ENiGMA½ writes it: CR LF, COM1 whatever the connection, 57600,
// the password line "NOPE", the minutes and seconds left, made for each call
// in its node's drop folder.
std::string EnigmaDoorSys(int node) {
  return JoinLines({"COM1:",
                    "57600",
                    "8",
                    std::to_string(node),
                    "57600",
                    "Y",
                    "Y",
                    "Y",
                    "Y",
                    "Ada Lovelace",
                    "Anywhere",
                    "123-456-7890",
                    "123-456-7890",
                    "NOPE",
                    "30",
                    "12",
                    "03/20/26",
                    "2700",
                    "45",
                    "GR",
                    "24",
                    "N",
                    "1,2,3,4,5,6,7",
                    "1",
                    "01/01/99",
                    "7",
                    "Y",
                    "0",
                    "0",
                    "0",
                    "999999",
                    "12/10/85",
                    "X:\\MAIN\\",
                    "X:\\GEN\\",
                    "sysop",
                    "ada",
                    "00:05",
                    "Y",
                    "Y",
                    "Y",
                    "7",
                    "256",
                    "07/07/90",
                    "10:12",
                    "10:12",
                    "9999",
                    "0",
                    "0",
                    "0",
                    "None",
                    "0",
                    "0"},
                   "\r\n");
}

// ENiGMA½'s node 3 drop folder, and the one node.cfg for every node; the inode
// of DOOR.SYS.
ino_t WriteEnigmaNode(HostCall& call) {
  call.dir_.Write("zqtrivia/node.cfg",
                  JoinLines({call.dir_.File("enigma/drop/node%PCBNODE%/DOOR.SYS"),
                             "Enigma Test BBS", "Sam", "Sysop"},
                            "\n"));
  return call.WriteDropFile("enigma/drop/node3/DOOR.SYS", EnigmaDoorSys(3));
}

// ENiGMA½: the abracadabra door module, io: stdio (a node-pty, the door's
// controlling terminal), cwd the installation, the node through env.
HostedDoor EnigmaLaunch(const std::string& install) {
  return HostedDoor(HostLine::kPty,
                    {.argv = {"/usr/bin/env", "PCBNODE=3", kDoor, "node.cfg", "/FD"},
                     .workDir = install,
                     .env = {"HATCHWORK_CHARSET=cp437"}});
}

TEST_F(HostCall, EnigmaStdioDoorPlaysAndWritesDoorSysBack) {
  const ino_t before = WriteEnigmaNode(*this);
  HostedDoor door = EnigmaLaunch(Install());
  ExpectPlayedTo(door);
  EXPECT_NE(dir_.Inode("enigma/drop/node3/DOOR.SYS"), before) << "not written back";
  const std::vector<std::string> lines = Lines(dir_.Read("enigma/drop/node3/DOOR.SYS"));
  ASSERT_GE(lines.size(), 52u);
  EXPECT_EQ(lines[9], "Ada Lovelace");
  EXPECT_EQ(lines[16], "03-20-26");
  EXPECT_TRUE(lines[18] == "45" || lines[18] == "44") << lines[18];
}

// The host's hang-up: SIGHUP to its direct child, which env has become the door.
TEST_F(HostCall, EnigmaHangUpReachesTheDoorThroughEnvExec) {
  const ino_t before = WriteEnigmaNode(*this);
  HostedDoor door = EnigmaLaunch(Install());
  ASSERT_TRUE(door.Caller().WaitForReceived("Your choice please"));
  door.Caller().Type("Y\r");
  ASSERT_TRUE(door.Caller().WaitForText(23, "Press (ENTER) to Continue"));
  door.Signal(SIGHUP);
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_NE(dir_.Inode("enigma/drop/node3/DOOR.SYS"), before) << "not written back";
}

// DOOR.SYS as Synchronet writes it in the node folder: upper-case name, CR LF.
std::string SynchronetDoorSys() {
  return JoinLines({"COM1:",
                    "115200",
                    "8",
                    "1",
                    "115200",
                    "Y",
                    "N",
                    "Y",
                    "Y",
                    "GRACE HOPPER",
                    "ARLINGTON, VA",
                    "703-555-0101",
                    "703-555-0101",
                    "",
                    "50",
                    "7",
                    "03/18/26",
                    "3540",
                    "59",
                    "GR",
                    "24",
                    "N",
                    "",
                    "",
                    "12/31/99",
                    "2",
                    "Z",
                    "0",
                    "0",
                    "0",
                    "10240",
                    "12/09/06",
                    "/sbbs/data/",
                    "/sbbs/data/",
                    "Sysop",
                    "grace",
                    "00:00",
                    "Y",
                    "N",
                    "Y",
                    "7",
                    "0",
                    "03/18/26",
                    "09:40",
                    "09:38",
                    "500",
                    "0",
                    "0",
                    "0",
                    "",
                    "0",
                    "0"},
                   "\r\n");
}

// Synchronet's node 1 folder and the door's sbbs.cfg; the inode of DOOR.SYS.
ino_t WriteSynchronetNode(HostCall& call) {
  call.dir_.Write("zqtrivia/sbbs.cfg", JoinLines({call.dir_.File("sbbs/node%PCBNODE%/DOOR.SYS"),
                                                  "Synchronet Test BBS", "Sam", "Sysop"},
                                                 "\n"));
  return call.WriteDropFile("sbbs/node1/DOOR.SYS", SynchronetDoorSys());
}

TEST_F(HostCall, SynchronetNativeStdioDoorPlaysAndWritesDoorSysBack) {
  const ino_t before = WriteSynchronetNode(*this);
  HostedDoor door(HostLine::kPty,
                  {.argv = {"/usr/bin/env", "PCBNODE=1", kDoor, Install("sbbs.cfg"), "/FD"},
                   .workDir = Install()});
  ExpectPlayedTo(door);
  EXPECT_NE(dir_.Inode("sbbs/node1/DOOR.SYS"), before) << "not written back";
  EXPECT_EQ(Lines(dir_.Read("sbbs/node1/DOOR.SYS"))[16], "03-18-26");
}

// Synchronet's socket form: the telnet connection as descriptor %H, the
// caller's telnet client negotiating before it types.
TEST_F(HostCall, SynchronetSocketDoorSpeaksTelnetOnTheHandedDescriptor) {
  const ino_t before = WriteSynchronetNode(*this);
  HostedDoor door(
      HostLine::kTcpAsDescriptor,
      {.argv = {"/usr/bin/env", "PCBNODE=1", "HATCHWORK_COM1=fd:7", kDoor, Install("sbbs.cfg")},
       .workDir = Install(),
       .descriptor = 7});
  // IAC DO SUPPRESS-GO-AHEAD, IAC WILL TERMINAL-TYPE: what a telnet client sends first.
  door.Caller().Type("\xff\xfd\x03\xff\xfb\x18");
  // The host may hand over its own plain stream: no telnet from the door unless
  // asked for, so no 255 reaches the caller as text or eats one of its bytes.
  ASSERT_TRUE(door.Caller().WaitForReceived("Your choice please"));
  EXPECT_EQ(door.Caller().Received().find('\xff'), std::string::npos);
  ExpectPlayedTo(door);
  EXPECT_NE(dir_.Inode("sbbs/node1/DOOR.SYS"), before) << "not written back";
}

// systemd with Accept=yes (and inetd, xinetd): the connection as standard input
// and output of the guide's wrapper, which writes the guest's DOOR.SYS.
TEST_F(HostCall, StandAloneTelnetDoorUnderSocketActivation) {
  HostedDoor door(HostLine::kTcpAsStdio,
                  {.argv = {"/bin/sh", kTelnetWrapper},
                   .workDir = "/",
                   .env = {"ZQ_HOME=" + Install(), "ZQ_DOOR=" + kDoor, "TMPDIR=" + dir_.Path()}});
  door.Caller().Type("\xff\xfd\x03\xff\xfb\x18");
  ExpectPlayedTo(door);
  ExpectGuestPlayed();
  // The guest's drop folder is gone with the call.
  for (const auto& entry : fs::directory_iterator(dir_.Path())) {
    EXPECT_EQ(entry.path().filename().string().rfind("zqtrivia-call.", 0), std::string::npos)
        << entry.path();
  }
}

// Two guests at once through the wrapper: each takes the first free node, so
// both have a monitor and a CALLS.LOG line of their own; a door of a node whose
// monitor socket another door holds says so in its line.
TEST_F(HostCall, GuestsAtOnceThroughTheWrapperAreNodesOneAndTwo) {
  const std::vector<std::string> env = {"ZQ_HOME=" + Install(), "ZQ_DOOR=" + kDoor,
                                        "TMPDIR=" + dir_.Path()};
  HostedDoor first(HostLine::kTcpAsStdio,
                   {.argv = {"/bin/sh", kTelnetWrapper}, .workDir = "/", .env = env});
  ASSERT_TRUE(first.Caller().WaitForReceived("Your choice please"));
  HostedDoor second(HostLine::kTcpAsStdio,
                    {.argv = {"/bin/sh", kTelnetWrapper}, .workDir = "/", .env = env});
  ASSERT_TRUE(second.Caller().WaitForReceived("Your choice please"));
  // The wrapper has the door negotiate: the telnet client is its direct peer.
  EXPECT_EQ(first.Caller().Received().rfind("\xff\xfb\x01", 0), 0u);

  const std::string list =
      RunProgram({"/usr/bin/env", "HATCHWORK_MONITOR_DIR=" + Install("monitor"), kTool, "monitor"});
  EXPECT_NE(list.find("\n   1  TELNET GUEST "), std::string::npos) << list;
  EXPECT_NE(list.find("\n   2  TELNET GUEST "), std::string::npos) << list;
  EXPECT_NE(list.find("  stdio  "), std::string::npos) << list;

  // A BBS's node 1 in the same installation while guest 1 holds its socket.
  WriteSynchronetNode(*this);
  HostedDoor bbs(HostLine::kPty,
                 {.argv = {"/usr/bin/env", "PCBNODE=1", kDoor, Install("sbbs.cfg"), "/FD"},
                  .workDir = Install()});
  ASSERT_TRUE(bbs.Caller().WaitForReceived("Your choice please"));
  bbs.Caller().HangUp();
  EXPECT_EQ(bbs.WaitForExit(), 0);

  ExpectPlayedTo(first);
  second.Caller().HangUp();
  EXPECT_EQ(second.WaitForExit(), 0);
  const std::string log = dir_.Read("zqtrivia/CALLS.LOG");
  EXPECT_NE(log.find(" | node 1 | TELNET GUEST | standard input/output, ANSI, "), std::string::npos)
      << log;
  EXPECT_NE(log.find(" | node 2 | TELNET GUEST | standard input/output, ANSI, "), std::string::npos)
      << log;
  const size_t bbsLine = log.find("GRACE HOPPER");
  ASSERT_NE(bbsLine, std::string::npos) << log;
  EXPECT_NE(
      log.find(" | no monitor: monitor/node1.sock: another door is serving this node\r\n", bbsLine),
      std::string::npos)
      << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
}

// socat's EXEC address: the same wrapper on a socket pair.
TEST_F(HostCall, SocatQuickTestRunsTheTelnetWrapper) {
  HostedDoor door(HostLine::kUnixSocketAsStdio,
                  {.argv = {"/bin/sh", kTelnetWrapper},
                   .workDir = "/",
                   .env = {"ZQ_HOME=" + Install(), "ZQ_DOOR=" + kDoor, "TMPDIR=" + dir_.Path()}});
  ExpectPlayedTo(door);
  ExpectGuestPlayed();
}

// A serial port with a modem: the BBS's DOOR.SYS names COM1, HATCHWORK_COM1 the
// device (a pty stands in for /dev/ttyS0), the door opens it itself. The
// caller's modem dropping carrier is the line hanging up.
TEST_F(HostCall, SerialModemLineCarrierLossWritesDoorSysBack) {
  const ino_t before = WriteDropFile("bbs/DOOR.SYS", SynchronetDoorSys());
  dir_.Write("zqtrivia/modem.cfg",
             JoinLines({dir_.File("bbs/DOOR.SYS"), "Modem Test BBS", "Sam", "Sysop"}, "\r\n"));
  HostedDoor door(HostLine::kSerialDevice,
                  {.argv = {kDoor, Install("modem.cfg")}, .workDir = Install()});
  ASSERT_TRUE(door.Caller().WaitForReceived("Your choice please"));
  door.Caller().Type("Y\r");
  ASSERT_TRUE(door.Caller().WaitForText(23, "Press (ENTER) to Continue"));
  door.Caller().Type("\r");
  ASSERT_TRUE(door.Caller().WaitForText(4, "Welcome To Gloam-Strider Trivia"));
  door.Caller().HangUp();
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_NE(dir_.Inode("bbs/DOOR.SYS"), before) << "not written back";
}

}  // namespace
}  // namespace hwtest
