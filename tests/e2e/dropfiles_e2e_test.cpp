// The real program started from each kind of drop file: the caller on a pty
// made here (named to the door as the port the drop file gives), the sysop's
// console inside tmux. The caller's name must reach the status line; when the
// caller hangs up, the drop file must be written back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/little_endian.hpp"
#include "support/caller_terminal.hpp"
#include "support/chain_txt_lines.hpp"
#include "support/temp_dir.hpp"
#include "support/tmux_session.hpp"

namespace {

using hwtest::CallerTerminal;
using hwtest::PollUntil;
using hwtest::TempDir;
using hwtest::TmuxOptions;
using hwtest::TmuxSession;

std::string Fixture(const std::string& name) {
  const std::string path = std::string(ZQ_SOURCE_DIR) + "/tests/dropfiles/fixtures/" + name;
  const int fd = open(path.c_str(), O_RDONLY);
  std::string bytes;
  char buf[4096];
  for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, n);
  if (fd >= 0) close(fd);
  EXPECT_FALSE(bytes.empty()) << path;
  return bytes;
}

// The fixture with LF line ends, as a Unix BBS writes it.
std::string WithLfEnds(std::string bytes) {
  std::string out;
  for (char c : bytes) {
    if (c != '\r') out += c;
  }
  return out;
}

// One call: the installation folder, the caller's terminal, the sysop's console.
class Call {
 public:
  Call() : dir_(false) {}
  const TempDir& Dir() const { return dir_; }

  // The door configuration naming dropFile, SYSOP.CFG, and extra lines for
  // the configuration (GTUSER.BBS takes the port from line 5).
  void Install(const std::string& dropFile, const std::vector<std::string>& extraConfig = {}) {
    std::string cfg = dir_.File(dropFile) + "\r\nThe Trivia Pit\r\nJane\r\nSysop\r\n";
    for (const std::string& line : extraConfig) cfg += line + "\r\n";
    dir_.Write("ZQ.CFG", cfg);
    dir_.Write("SYSOP.CFG", "ZQKWZ1G.BLT\r\nZQKWZ1.BLT\r\n\r\n\r\n\r\n\r\n");
  }

  void Start(int port) {
    console_ = std::make_unique<TmuxSession>(
        TmuxOptions{.command = {std::string(ZQ_BINARY_DIR) + "/zqtrivia", dir_.File("ZQ.CFG")},
                    .workDir = dir_.Path(),
                    .env = {"HATCHWORK_COM" + std::to_string(port) + "=" + caller_.SlavePath()}});
    ASSERT_TRUE(console_->Started()) << "tmux did not start";
    // The door holds its own descriptor of the line from here on.
    caller_.CloseSlave();
  }

  std::string Pane() { return console_->Capture(); }
  std::string Row(int row) { return console_->Row(row); }

  // Polls (without spinning) until done() or the deadline; the caller's
  // terminal drains what the door sends meanwhile, so its writes never block.
  bool WaitFor(const std::function<bool()>& done) { return PollUntil(done); }

  void HangUp() { caller_.HangUp(); }
  bool Running() { return !console_->ExitCode().has_value(); }

 private:
  TempDir dir_;
  CallerTerminal caller_;
  std::unique_ptr<TmuxSession> console_;
};

// A PCBoard node: PCBOARD.SYS for a caller on COM2 with 45 minutes, PCBOARD.DAT
// naming the user file, the user file with the caller as record 1.
void WritePcboardNode(const TempDir& dir) {
  std::string sys(128, ' ');
  hw::PutText(sys, 0, 8, "-1 0-1 0");
  hw::PutText(sys, 11, 1, "Y");
  hw::PutText(sys, 13, 10, "38400 9600");
  hw::PutI16(sys, 23, 1);
  hw::PutText(sys, 25, 15, "JOHN");
  hw::PutText(sys, 56, 5, "14:05");
  hw::PutI16(sys, 54, 0x7777);
  hw::PutText(sys, 84, 25, "JOHN CALLER");
  hw::PutI16(sys, 109, 45);
  hw::PutU8(sys, 111, 1);
  hw::PutText(sys, 125, 1, "2");
  dir.Write("PCBOARD.SYS", sys);
  std::string dat;
  for (int line = 1; line <= 119; ++line) dat += (line == 29 ? dir.File("USERS") : "0") + "\r\n";
  dir.Write("PCBOARD.DAT", dat);
  std::string user(400, ' ');
  hw::PutText(user, 87, 6, "921220");
  hw::PutU8(user, 107, 110);
  hw::PutU8(user, 110, 24);
  dir.Write("USERS", user);
}

std::string UsersSys() {
  std::string r(258, '\0');
  hw::PutI16(r, 0, 1499);
  hw::PutText(r, 40, 11, "JOHN CALLER");
  hw::PutI16(r, 145, 110);
  hw::PutU8(r, 149, 24);
  return r;
}

struct Kind {
  const char* name;
  std::string dropFile;
  std::function<void(Call&)> setup;
  std::string callerName;
  // True when the file at the end of the call is the door's rewrite.
  std::function<bool(const TempDir&)> writtenBack;
  // The minutes left row 25 shows at the start (either of two, as a minute may
  // turn meanwhile); empty: not checked.
  std::vector<std::string> minutesShown = {};
};

// Test names and failure messages show the kind, not the struct's bytes.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.dropFile; }

// The inode each file had when the test wrote it: the door's rewrite (through a
// temporary file renamed into place) has a new one.
std::map<std::string, unsigned long>& Written() {
  static std::map<std::string, unsigned long> inodes;
  return inodes;
}

void WriteKept(const TempDir& dir, const std::string& name, const std::string& bytes) {
  dir.Write(name, bytes);
  Written()[dir.File(name)] = dir.Inode(name);
}

bool Rewritten(const TempDir& dir, const std::string& name) {
  return dir.Inode(name) != Written()[dir.File(name)];
}

// CHAIN.TXT as WWIV writes it (37 lines, LF, "%8ld.00" seconds) and as
// Synchronet does (30 lines, CR LF): 2700 seconds left, the caller on COM2.
std::string Chain(bool wwiv) {
  std::vector<std::string> lines = hwtest::ChainTxtLines(wwiv ? "    2700.00" : "2700");
  if (wwiv) lines.insert(lines.end(), {"38400", "1", "0", "0", "1", "0", "0"});
  std::string text;
  for (const std::string& line : lines) text += line + (wwiv ? "\n" : "\r\n");
  return text;
}

std::vector<Kind> Kinds() {
  auto text = [](const std::string& file, const std::string& fixture) {
    return [=](Call& c) {
      WriteKept(c.Dir(), file, WithLfEnds(Fixture(fixture)));
      c.Install(file);
    };
  };
  auto rewritten = [](const std::string& file) {
    return [=](const TempDir& dir) { return Rewritten(dir, file); };
  };
  auto readOnly = [](const std::string& file, const std::string& bytes) {
    return [=](const TempDir& dir) { return !Rewritten(dir, file) && dir.Read(file) == bytes; };
  };
  // Logged on now, so the caller has the 45 minutes of the line.
  const std::string gtUser =
      "A JOHN CALLER X 9600 ANSI 12-21-92 60 45 " + hw::HourMinuteText(hw::RealClock().Now());
  return {
      {"DoorSys", "DOOR.SYS", text("DOOR.SYS", "door_sys_52.txt"), "John Q Caller",
       rewritten("DOOR.SYS")},
      {"CallInfo", "CALLINFO.BBS", text("CALLINFO.BBS", "callinfo.bbs"), "JOHN CALLER",
       rewritten("CALLINFO.BBS")},
      {"Dorinfo", "DORINFO1.DEF", text("DORINFO1.DEF", "dorinfo1.def"), "JOHN CALLER",
       rewritten("DORINFO1.DEF")},
      {"SfDoors", "SFDOORS.DAT", text("SFDOORS.DAT", "sfdoors.dat"), "John Caller",
       rewritten("SFDOORS.DAT")},
      {"TriBbs", "TRIBBS.SYS", text("tribbs.sys", "tribbs.sys"), "John Caller",
       rewritten("tribbs.sys")},
      {"UserInfo", "USERINFO.DAT",
       [](Call& c) {
         WriteKept(c.Dir(), "door.sys", WithLfEnds(Fixture("door_sys_52.txt")));
         WriteKept(c.Dir(), "USERINFO.DAT", WithLfEnds(Fixture("userinfo.dat")));
         c.Install("USERINFO.DAT");
       },
       "John Caller",
       [](const TempDir& dir) {
         return Rewritten(dir, "USERINFO.DAT") && !Rewritten(dir, "door.sys");
       }},
      {"GtUser", "GTUSER.BBS",
       [gtUser](Call& c) {
         c.Dir().Write("GTUSER.BBS", gtUser + "\n");
         c.Install("GTUSER.BBS", {"2", "1"});
       },
       "JOHN CALLER",
       // read only: left as it was
       [gtUser](const TempDir& dir) { return dir.Read("GTUSER.BBS") == gtUser + "\n"; }},
      {"PcboardSys", "PCBOARD.SYS",
       [](Call& c) {
         WritePcboardNode(c.Dir());
         c.Install("PCBOARD.SYS");
       },
       "JOHN CALLER",
       [](const TempDir& dir) {
         const std::string sys = dir.Read("PCBOARD.SYS");
         return sys.size() == 128 && hw::GetI16(sys, 54) != 0x7777 && hw::GetI16(sys, 109) > 0 &&
                hw::GetI16(sys, 109) <= 45;
       }},
      {"UsersSys", "USERS.SYS",
       [](Call& c) {
         WritePcboardNode(c.Dir());
         c.Dir().Write("USERS.SYS", UsersSys());
         c.Install("USERS.SYS");
       },
       "JOHN CALLER",
       [](const TempDir& dir) {
         const std::string us = dir.Read("USERS.SYS");
         return us.size() == 258 && hw::GetU8(us, 39) == 1 &&
                hw::GetI16(dir.Read("PCBOARD.SYS"), 54) != 0x7777;
       }},
      {"WwivChain",
       "chain.txt",
       [](Call& c) {
         WriteKept(c.Dir(), "chain.txt", Chain(true));
         c.Install("CHAIN.TXT");
       },
       "John Caller",
       readOnly("chain.txt", Chain(true)),
       {" 45", " 44"}},
      {"SynchronetChain",
       "CHAIN.TXT",
       [](Call& c) {
         WriteKept(c.Dir(), "CHAIN.TXT", Chain(false));
         c.Install("CHAIN.TXT");
       },
       "John Caller",
       readOnly("CHAIN.TXT", Chain(false)),
       {" 45", " 44"}},
  };
}

class DropFileCall : public testing::TestWithParam<Kind> {};

TEST_P(DropFileCall, CallerOnTheStatusLineAndTheFileWrittenBackAtHangUp) {
  HW_SKIP_WITHOUT_TMUX();
  const std::string binary = std::string(ZQ_BINARY_DIR) + "/zqtrivia";
  ASSERT_EQ(access(binary.c_str(), X_OK), 0) << "build the program first: " << binary;
  const Kind& kind = GetParam();
  Call call;
  kind.setup(call);
  call.Start(2);
  ASSERT_TRUE(call.WaitFor([&] { return call.Row(24).find(kind.callerName) != std::string::npos; }))
      << "row 24 never showed " << kind.callerName << "; the console showed:\n"
      << call.Pane();
  if (!kind.minutesShown.empty()) {
    const std::string row25 = call.Row(25);
    const std::string minutes = row25.size() >= 73 ? row25.substr(70, 3) : row25;
    EXPECT_TRUE(minutes == kind.minutesShown[0] || minutes == kind.minutesShown[1]) << row25;
  }
  call.HangUp();
  ASSERT_TRUE(call.WaitFor([&] { return !call.Running(); })) << "the door did not end:\n"
                                                             << call.Pane();
  EXPECT_TRUE(kind.writtenBack(call.Dir())) << kind.dropFile;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DropFileCall, testing::ValuesIn(Kinds()),
                         [](const testing::TestParamInfo<Kind>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
