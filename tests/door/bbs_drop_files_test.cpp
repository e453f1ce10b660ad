// Drop files made the way real BBS packages write them (their line ends, file
// names in lower case, "unlimited" counters, empty lines, the values only some
// writers use): each starts a call whose status line shows the caller, the
// minutes, the level, the node and the rate, on the port the file names, and
// each is written back with only the door's fields changed.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "door/door_exit.hpp"
#include "door/open_door.hpp"
#include "screen/status_line.hpp"
#include "support/chain_txt_lines.hpp"
#include "support/door_harness.hpp"
#include "support/scoped_env.hpp"

namespace hwtest {
namespace {

using Lines = std::vector<std::string>;
using Changes = std::map<int, std::string>;  // 1-based line -> text

Lines With(Lines lines, const Changes& changes) {
  for (const auto& [line, text] : changes) {
    if (lines.size() < static_cast<size_t>(line)) lines.resize(static_cast<size_t>(line));
    lines[static_cast<size_t>(line) - 1] = text;
  }
  return lines;
}

// The 52-line DOOR.SYS every writer fills in its own way.
Lines DoorSys(const std::string& port, const std::string& name, const std::string& node) {
  return {port,
          "38400",
          "8",
          node,
          "38400",
          "Y",
          "N",
          "Y",
          "Y",
          name,
          "Springfield, IL",
          "217-555-0101",
          "217-555-0199",
          "",
          "50",
          "12",
          "12/21/92",
          "2700",
          "45",
          "GR",
          "24",
          "N",
          "1,2,3",
          "1",
          "12/31/99",
          "17",
          "Z",
          "4",
          "9",
          "0",
          "999",
          "01/01/70",
          "/bbs/data/",
          "/bbs/text/",
          "Sysop",
          "",
          "00:00",
          "Y",
          "Y",
          "Y",
          "7",
          "0",
          "12/20/92",
          "14:02",
          "13:10",
          "999",
          "0",
          "12",
          "90",
          "",
          "3",
          "0"};
}

// CALLINFO.BBS, 36 lines: speed code 3 (9600).
Lines CallInfo(const std::string& name, const std::string& port) {
  return {name,
          "3",
          "Springfield, IL",
          "50",
          "45",
          "COLOR",
          "",
          "17",
          "2",
          "0",
          "14:02 12/21/92",
          "1",
          "0",
          "1024",
          "0",
          "0",
          "217-555-0101",
          "12/20/92 13:10",
          "N",
          "Z",
          "12/20/92",
          "12",
          "24",
          "0",
          "4",
          "9",
          "0",
          "REMOTE",
          port,
          "01/01/70",
          "38400",
          "",
          "CONNECT 9600",
          "",
          "1",
          ""};
}

// SFDOORS.DAT, 33 lines: logon at 14:02 (50520 seconds).
Lines SfDoors(const std::string& name) {
  return {"17",
          name,
          "",
          "John",
          "9600",
          "2",
          "45",
          "0",
          "",
          "TRUE",
          "50",
          "4",
          "9",
          "60",
          "50520",
          "0",
          "",
          "",
          "",
          "",
          "TRUE",
          "",
          "",
          "1",
          "0",
          "0",
          "1024",
          "0",
          "12",
          "90",
          "217-555-0101",
          "Springfield, IL",
          ""};
}

// DORINFOx.DEF, 13 lines.
Lines Dorinfo(const std::string& port, const std::string& baud) {
  return {"The Trivia Pit",  "Jane", "Sysop", port, baud, "0", "JOHN", "CALLER",
          "Springfield, IL", "1",    "50",    "45", "-1"};
}

// CHAIN.TXT, 30 lines; WWIV adds 31 to 37 (line 32 its node).
Lines Chain(const std::string& secondsLeft) { return ChainTxtLines(secondsLeft); }

struct BbsFile {
  const char* name;   // test name: the writer and the file
  std::string file;   // the name the BBS gives it
  std::string bytes;  // as the BBS writes it
  std::string caller;
  int minutes, level, port, node;
  std::string rate;
  // The file as the door writes it back with 10 minutes more (the sysop's Up
  // key twice); nullopt: read only, left as it was.
  std::optional<std::string> writtenBack;
};

void PrintTo(const BbsFile& f, std::ostream* out) { *out << f.name; }

std::vector<BbsFile> Files() {
  const Lines door = DoorSys("COM2:", "John Caller", "3");
  const Lines mystic =
      With(DoorSys("COM1:", "John Caller", "2"),
           {{23, ""}, {24, ""}, {25, ""}, {27, ""}, {32, "2440772"}, {46, "32768"}});
  // A 31-line writer padded to 52: the lines it does not know left empty.
  Lines padded = DoorSys("COM1:", "John Caller", "4");
  for (size_t i = 31; i < 52; ++i) padded[i] = "";
  const Lines syncCallInfo = With(CallInfo("JOHN CALLER", "COM1"), {{14, "4294967295"}});
  const Lines wwivCallInfo = CallInfo("JOHN CALLER", "2");
  const Lines syncSfDoors = With(SfDoors("John Caller"), {{25, "4294967295"}});
  const Lines renegade = Dorinfo("COM2", "9600 BAUD,N,8,1");
  const Lines enigma = Dorinfo("COM1", "38400 BAUD,N,8,1");
  // WWIV's lines 31 to 37; line 32 is the board's network node (5), not the
  // instance, so with no PCBNODE given the door is node 1.
  Lines wwivChain = Chain(" 2700.00");
  for (const char* extra : {"38400", "5", "0", "0", "1", "0", "0"}) wwivChain.push_back(extra);
  const Lines syncChain = Chain("2700");
  return {
      {"SynchronetDoorSys", "door.sys", JoinLines(door, "\n"), "John Caller", 45, 50, 2, 3, "38400",
       JoinLines(With(door, {{17, "12-21-92"}, {19, "55"}}), "\n")},
      {"MysticDoorSys", "DOOR.SYS", JoinLines(mystic, "\r\n"), "John Caller", 45, 50, 1, 2, "38400",
       JoinLines(With(mystic, {{17, "12-21-92"}, {19, "55"}}), "\r\n")},
      {"PaddedDoorSys", "DOOR.SYS", JoinLines(padded, "\r\n"), "John Caller", 45, 50, 1, 4, "38400",
       JoinLines(With(padded, {{17, "12-21-92"}, {19, "55"}}), "\r\n")},
      {"RenegadeDoorSys", "DOOR.SYS", JoinLines(door, "\r\n"), "John Caller", 45, 50, 2, 3, "38400",
       JoinLines(With(door, {{17, "12-21-92"}, {19, "55"}}), "\r\n")},
      // A CR LF file through a text-mode stream: CR CR LF, written back CR LF.
      {"TextModeDoorSys", "DOOR.SYS", JoinLines(door, "\r\r\n"), "John Caller", 45, 50, 2, 3,
       "38400", JoinLines(With(door, {{17, "12-21-92"}, {19, "55"}}), "\r\n")},
      {"X84DoorSys", "door.sys", JoinLines(With(door, {{1, "COM1:"}}), "\n"), "John Caller", 45, 50,
       1, 3, "38400", JoinLines(With(door, {{1, "COM1:"}, {17, "12-21-92"}, {19, "55"}}), "\n")},
      {"SynchronetCallInfo", "callinfo.bbs", JoinLines(syncCallInfo, "\n"), "JOHN CALLER", 45, 50,
       1, 1, "9600", JoinLines(With(syncCallInfo, {{5, "55"}, {9, "1"}}), "\n")},
      {"WwivCallInfo", "CALLINFO.BBS", JoinLines(wwivCallInfo, "\r\n"), "JOHN CALLER", 45, 50, 2, 1,
       "9600", JoinLines(With(wwivCallInfo, {{5, "55"}, {9, "1"}}), "\r\n")},
      {"SynchronetSfDoors", "sfdoors.dat", JoinLines(syncSfDoors, "\n"), "John Caller", 45, 50, 2,
       1, "9600", JoinLines(With(syncSfDoors, {{7, "55"}}), "\n")},
      {"RenegadeDorinfo", "DORINFO1.DEF", JoinLines(renegade, "\r\n"), "JOHN CALLER", 45, 50, 2, 1,
       "9600", JoinLines(With(renegade, {{12, " 55"}, {11, " 50"}}), "\r\n")},
      {"EnigmaDorinfo", "dorinfob.def", JoinLines(enigma, "\n"), "JOHN CALLER", 45, 50, 1, 12,
       "38400", JoinLines(With(enigma, {{12, " 55"}, {11, " 50"}}), "\n")},
      {"WwivChain", "chain.txt", JoinLines(wwivChain, "\n"), "John Caller", 45, 50, 2, 1, "9600",
       std::nullopt},
      {"SynchronetChain", "CHAIN.TXT", JoinLines(syncChain, "\r\n"), "John Caller", 45, 50, 2, 1,
       "9600", std::nullopt},
  };
}

class BbsDropFile : public testing::TestWithParam<BbsFile> {};

TEST_P(BbsDropFile, StartsTheCallAndIsWrittenBackWithOnlyTheDoorsFields) {
  const BbsFile& f = GetParam();
  DoorHarness h;
  // The harness's line is COM1; a file naming COM2 gets it there.
  const std::string line = "fd:" + std::to_string(h.LineFd());
  ScopedEnv com2("HATCHWORK_COM2", line);
  h.Dir().Write(f.file, f.bytes);
  h.Dir().Write("ZQ.CFG", JoinLines({f.file, "The Trivia Pit", "Jane", "Sysop"}, "\r\n"));
  ASSERT_EQ(h.Run([&] { hw::OpenDoor(h.Door(), "ZQ.CFG"); }), -1) << h.LocalRow(20) << "\n"
                                                                  << h.LocalRow(22);
  const hw::DoorSession& s = h.Door().session;
  EXPECT_EQ(s.comPort, f.port);
  EXPECT_TRUE(h.Door().serial.IsOpen());

  const std::string row24 = h.LocalRow(24), row25 = h.LocalRow(25);
  const std::string node = std::to_string(f.node);
  EXPECT_EQ(row24.substr(0, node.size() + 1), node + (f.node < 10 ? " " : "(")) << row24;
  EXPECT_NE(row24.find("(" + f.rate), std::string::npos) << row24;
  EXPECT_NE(row24.find(") " + f.caller), std::string::npos) << row24;
  const std::string level = std::to_string(f.level);
  EXPECT_NE(row25.find("Sec(" + level + ")=" + level), std::string::npos) << row25;
  EXPECT_EQ(h.LocalText(25, 71, 3), " " + std::to_string(f.minutes)) << row25;

  h.Door().session.timeAdjust = -10;
  hw::UpdateTimeFields(h.Door());
  EXPECT_EQ(h.Run([&] { hw::CloseDoor(h.Door(), "N"); }), 0);
  EXPECT_EQ(h.Dir().Read(f.file), f.writtenBack.value_or(f.bytes));
}

INSTANTIATE_TEST_SUITE_P(Writers, BbsDropFile, testing::ValuesIn(Files()),
                         [](const testing::TestParamInfo<BbsFile>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace hwtest
