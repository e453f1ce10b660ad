// DOOR32.SYS and CHAIN.TXT read as their writers fill them: the comm types and
// handles, the emulation words, the time left in seconds, the local logons.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "drop_test_util.hpp"
#include "dropfiles/drop_files.hpp"
#include "platform/errors.hpp"
#include "support/chain_txt_lines.hpp"
#include "support/scoped_env.hpp"

namespace {

using hwtest::JoinLines;
using hwtest::ScopedEnv;
using hwtest::SessionFor;
using hwtest::TempDir;
using hwtest::TestContext;

// Builds the lines of a door32.sys or chain.txt, alters a few, and checks the session that
// ReadDoor32 or ReadChainTxt makes of them; nothing is written back. The comm type and handle are
// parameters because the type decides what the handle means: the port for type 1, an open socket
// or terminal for type 2. Environment variables also steer the result, so the tests that depend on
// them pin them with ScopedEnv before reading. Errors are caught as RuntimeError and compared down
// to their detail text.
std::vector<std::string> Door32(const std::string& type, const std::string& handle) {
  return {type, handle, "38400", "Maximus 3.01", "17", "John Caller", "Johnny", "50",
          "45", "1",    "3"};
}

// The file is joined with bare LF ends. What the reader throws is left for the caller to catch.
hw::DoorSession ReadDoor32(const TempDir& dir, const std::vector<std::string>& lines) {
  hw::DoorSession s = SessionFor(dir, "door32.sys", JoinLines(lines, "\n"));
  hw::ReadDoor32(s, TestContext());
  return s;
}

TEST(Door32, CallerAndEmulation) {
  hwtest::ScopedEnv com1("HATCHWORK_COM1", "stdio");  // the handles are not looked at
  struct Case {
    const char* emulation;
    bool ansi;
  };
  // The emulation line may be a number or a word in either case: 0 and "ascii" turn ANSI off, the
  // other values here turn it on.
  for (const Case& c : {Case{"0", false}, Case{"1", true}, Case{"2", true}, Case{"4", true},
                        Case{"ANSI", true}, Case{"ascii", false}}) {
    TempDir dir;
    std::vector<std::string> lines = Door32("2", "9");
    lines[9] = c.emulation;
    const hw::DoorSession s = ReadDoor32(dir, lines);
    EXPECT_EQ(s.ansiEnabled, c.ansi) << c.emulation;
    EXPECT_EQ(s.userName, "John Caller");
    EXPECT_EQ(s.aliasName, "Johnny");
    EXPECT_EQ(s.minutesLeft, 45);
    EXPECT_EQ(s.securityLevel, 50);
    EXPECT_EQ(s.nodeNumber, 3);
    EXPECT_EQ(s.baudText, "38400");
    // With type 2 the handle 9 is not taken for a port number; the port is 1.
    EXPECT_EQ(s.comPort, 1);
    EXPECT_EQ(s.dropFileKind, hw::kDropDoor32);
  }
  TempDir dir;
  std::vector<std::string> noRealName = Door32("2", "9");
  noRealName[5] = "";
  EXPECT_EQ(ReadDoor32(dir, noRealName).userName, "Johnny");
  // A serial line: its handle is the port.
  const hw::DoorSession serial = ReadDoor32(dir, Door32("1", "2"));
  EXPECT_EQ(serial.comPort, 2);
  EXPECT_EQ(serial.callerLine, "");
}

TEST(Door32, HandlesAreCheckedBeforeTheyAreUsed) {
  // With the variable unset the reader does look at the handle, unlike in the test above.
  hwtest::ScopedEnv com1("HATCHWORK_COM1", std::nullopt);
  TempDir dir;
  dir.Write("plain.txt", "not a line");
  // A plain file is an open descriptor but neither a socket nor a terminal, so it gets past the
  // first check and must fail the second.
  const int file = open(dir.File("plain.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  constexpr int unused = 900;  // far above what a test process has open
  // fcntl gives -1 for a closed descriptor. If 900 were open, the "no open handle" case would
  // prove nothing, so the test stops here.
  ASSERT_EQ(fcntl(unused, F_GETFD), -1);
  struct Case {
    std::string type, handle, detail;
    int16_t error;
  };
  for (const Case& c :
       {Case{"2", std::to_string(unused),
             "door32.sys line 2: " + std::to_string(unused) + " is no open handle",
             hw::kErrDeviceUnavailable},
        Case{"2", std::to_string(file),
             "door32.sys line 2: " + std::to_string(file) + " is no socket or terminal",
             hw::kErrDeviceUnavailable},
        Case{"3", "0", "door32.sys line 1: 3 is no comm type", hw::kErrIllegalFunctionCall},
        Case{"2", "99999999999", "door32.sys line 2: 99999999999 does not fit",
             hw::kErrOverflow}}) {
    try {
      ReadDoor32(dir, Door32(c.type, c.handle));
      ADD_FAILURE() << c.detail;
    } catch (const hw::RuntimeError& e) {
      EXPECT_EQ(e.detail, c.detail);
      EXPECT_EQ(e.number, c.error) << c.detail;
      EXPECT_EQ(e.lineTag, 60);
    }
  }
  // Closed only after the loop, since the second case needs the descriptor open.
  close(file);
}

// The caller is the sysop here (line 13).
std::vector<std::string> Chain() {
  std::vector<std::string> lines = hwtest::ChainTxtLines();
  lines[12] = "1";
  return lines;
}

TEST(ChainTxt, SecondsLeftAndLocalLogons) {
  struct Case {
    int line;
    std::string text;
    int16_t minutes;
    bool local;
  };
  for (const Case& c : {Case{16, "    5399.00", 89, false}, Case{16, "99999999999", 32767, false},
                        Case{15, "0", 45, true}, Case{20, "KB", 45, true}}) {
    TempDir dir;
    std::vector<std::string> lines = Chain();
    lines[static_cast<size_t>(c.line) - 1] = c.text;
    hw::DoorSession s = SessionFor(dir, "chain.txt", JoinLines(lines, "\n"));
    hw::ReadChainTxt(s, TestContext());
    EXPECT_EQ(s.minutesLeft, c.minutes) << c.text;
    EXPECT_EQ(s.localMode, c.local) << c.text;
    EXPECT_EQ(s.baudText, c.local ? "LOCAL" : "9600") << c.text;
    EXPECT_EQ(s.userName, "John Caller");
    EXPECT_TRUE(s.isSysop);
    EXPECT_EQ(s.logonTime, "14:02");
    EXPECT_EQ(s.lastCallDate, "12-20-92");
    EXPECT_EQ(s.nodeNumber, 1);
  }
}

// WWIV's line 32 is the board's network node, the same on every instance: the
// node comes from the host's command line (PCBNODE, WCNODEID), else 1.
TEST(ChainTxt, TheNodeIsTheOneTheHostGivesNotLine32) {
  struct Case {
    std::optional<std::string> pcbNode, wcNodeId;
    int16_t node;
  };
  // PCBNODE wins when both are usable, so "2" and "3" give 2. A "0" there is passed over and
  // WCNODEID's 4 counts. Empty, unset and 1000 end at node 1.
  for (const Case& c : {Case{"2", std::nullopt, 2}, Case{std::nullopt, "3", 3}, Case{"2", "3", 2},
                        Case{"0", "4", 4}, Case{"", std::nullopt, 1},
                        Case{std::nullopt, std::nullopt, 1}, Case{"1000", std::nullopt, 1}}) {
    SCOPED_TRACE(c.pcbNode.value_or("unset") + "/" + c.wcNodeId.value_or("unset"));
    // Both variables are set or cleared for each case, so values from the shell that runs the
    // tests cannot decide the node.
    ScopedEnv pcbNode("PCBNODE", c.pcbNode);
    ScopedEnv wcNodeId("WCNODEID", c.wcNodeId);
    TempDir dir;
    std::vector<std::string> lines = Chain();
    lines.push_back("38400");  // 31: the locked rate
    // No case expects 5, so a reader that took the node from this line would fail them all.
    lines.push_back("5");      // 32: the network node
    hw::DoorSession s = SessionFor(dir, "chain.txt", JoinLines(lines, "\n"));
    hw::ReadChainTxt(s, TestContext());
    EXPECT_EQ(s.nodeNumber, c.node);
  }
}

}  // namespace
