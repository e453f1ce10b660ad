// zqtool dropdump: the session a drop file gives the door, field by field, and the
// door's own message when it cannot read one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "run_tool.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace {

using tooltest::RunTool;

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

// The 32-line DOOR.SYS: a caller on COM2 with 30 minutes left, a CP437 name.
std::string DoorSys(std::string_view password) {
  return Lines({"COM2:",  // 1: the port
                "19200",
                "8",
                "1",
                "19200",
                "Y",
                "N",
                "Y",
                "Y",
                "Jos\x90 Ni\xA5o",  // 10: the name
                "Montr\x82"
                "al",
                "555-0110",
                "555-0111",
                password,  // 14
                "20",
                "7",
                "11/02/93",
                "1800",
                "30",  // 19: minutes left
                "GR",
                "23",
                "N",
                "1",
                "1",
                "01/01/99",
                "3",
                "X",
                "0",
                "0",
                "0",
                "0",
                "01/01/70"});
}

bool HasLine(const std::string& out, const std::string& line) {
  return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

TEST(DropDump, PrintsTheFieldsTheReaderSetWithThePasswordHidden) {
  hwtest::TempDir d;
  d.Write("DOOR.SYS", DoorSys("HUSH123"));
  const auto run = RunTool({"dropdump", "DOOR.SYS"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* line : {"dropFileKind = 3", "userName = \"Jos\u00c9 Ni\u00d1o\"",
                           "city = \"Montr\u00e9al\"", "minutesLeft = 30", "comPort = 2",
                           "comPortText = \"COM2:\"", "ansiEnabled = true", "password = (set)"}) {
    EXPECT_TRUE(HasLine(run.out, line)) << line << "\n" << run.out;
  }
  EXPECT_EQ(run.out.find("HUSH123"), std::string::npos);
  // Fields the reader leaves alone are not listed.
  EXPECT_EQ(run.out.find("aliasName"), std::string::npos);
  EXPECT_EQ(run.out.find("cursorRow"), std::string::npos);

  d.Write("DOOR.SYS", DoorSys(""));
  EXPECT_TRUE(HasLine(RunTool({"dropdump", "DOOR.SYS"}).out, "password = (empty)"));
}

// What the door only carries goes through, however large: Mystic's DOOR.SYS
// with 32768 on line 46 and its raw day number on line 32.
TEST(DropDump, ANumberTheDoorOnlyCarriesIsKeptAsRead) {
  hwtest::TempDir d;
  std::string text = DoorSys("HUSH123");
  for (int line = 33; line <= 52; ++line) text += (line == 46 ? "32768" : "") + std::string("\r\n");
  d.Write("DOOR.SYS", text);
  const auto run = RunTool({"dropdump", "DOOR.SYS"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(HasLine(run.out, "maxDailyFiles = 32767")) << run.out;
  EXPECT_TRUE(HasLine(run.out, "keptDropLines[line 46] = \"32768\"")) << run.out;
}

// The configuration's line 1 is trimmed as the door does (its case kept): the
// same session as the file named directly.
TEST(DropDump, ConfigurationFileNamesTheDropFile) {
  hwtest::TempDir d;
  d.Write("door.sys", DoorSys("HUSH123"));
  d.Write("node1.cfg", Lines({"  door.sys ", "The Board", "Pat", "Sysop"}));
  const auto viaConfig = RunTool({"dropdump", "node1.cfg"});
  ASSERT_EQ(viaConfig.exitCode, 0) << viaConfig.err;
  EXPECT_TRUE(HasLine(viaConfig.out, "dropFilePath = \"door.sys\"")) << viaConfig.out;
  EXPECT_EQ(viaConfig.out,
            "configuration line 1 as written = \"  door.sys \"\n"
            "configuration line 1 as the door reads it = \"door.sys\"\n" +
                RunTool({"dropdump", "door.sys"}).out);
}

// One configuration for every node: the placeholders are filled in from the
// environment as the door fills them, one the environment lacks becomes nothing.
TEST(DropDump, PlaceholdersOfLineOneAreFilledInFromTheEnvironment) {
  hwtest::TempDir d;
  d.Write("node7/door.sys", DoorSys("HUSH123"));
  d.Write("all.cfg", Lines({"node%PCBNODE%%WCNODEID%/door.sys", "The Board", "Pat", "Sysop"}));
  hwtest::ScopedEnv node("PCBNODE", "7");
  hwtest::ScopedEnv wildcat("WCNODEID", std::nullopt);
  const auto run = RunTool({"dropdump", "all.cfg"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(HasLine(run.out,
                      "configuration line 1 as written = "
                      "\"node%PCBNODE%%WCNODEID%/door.sys\""))
      << run.out;
  EXPECT_TRUE(HasLine(run.out, "configuration line 1 as the door reads it = \"node7/door.sys\""))
      << run.out;
  EXPECT_TRUE(HasLine(run.out, "minutesLeft = 30")) << run.out;
}

// DOOR32.SYS as nine hosts write it. The handle is the BBS's, for the door it
// starts, never this tool's own descriptor: each file is read and the line it
// names is said with what the door would do with it.
TEST(DropDump, EveryHostsDoor32SysIsReadAndItsLineSaid) {
  struct Case {
    const char* host;  // the fixture folder
    const char* name;  // as the host names the file
    const char* userName;
    const char* node;
    const char* minutes;
    const char* line;  // in what the door would do with lines 1 and 2
  };
  const Case cases[] = {
      {"enigma", "door32.sys", "Ada Lovelace", "3", "546",
       "comm type 2, line 2 handle -1: the door's standard input/output"},
      {"mystic-linux", "door32.sys", "Linus Pauling", "2", "45",
       "comm type 2, line 2 handle 0: the door's standard input/output"},
      {"mystic-windows", "door32.sys", "Rosalind Franklin", "1", "60", "descriptor 1234,"},
      {"renegade", "DOOR32.SYS", "Marie Curie", "2", "90", "descriptor 1020,"},
      {"synchronet-windows", "DOOR32.SYS", "Grace Hopper", "1", "59", "descriptor 1840,"},
      {"synchronet-linux-socket", "DOOR32.SYS", "Alan Turing", "4", "120", "descriptor 9,"},
      {"synchronet-linux-stdio", "DOOR32.SYS", "Alan Turing", "2", "120",
       "standard input/output, which the BBS connects to the caller; where they carry no call "
       "(no terminal, socket or pipe) the door runs a local session"},
      // WWIV writes the seconds left where the minutes belong.
      {"wwiv", "door32.sys", "James Maxwell", "1", "2700",
       "comm type 0, line 2 handle 0: the door's standard input/output"},
      {"elebbs-modem", "DOOR32.SYS", "Emmy Noether", "1", "30",
       "the serial port COM2, the device HATCHWORK_COM2 names, else /dev/ttyS1"},
  };
  hwtest::TempDir d;  // this tool's own descriptors 0 to 2 are no call
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const auto run =
        RunTool({"dropdump", std::string(ZQ_SOURCE_DIR) + "/tests/tools/fixtures/door32/" + c.host +
                                 "/" + c.name});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(HasLine(run.out, std::string("userName = \"") + c.userName + "\"")) << run.out;
    EXPECT_TRUE(HasLine(run.out, std::string("nodeNumber = ") + c.node)) << run.out;
    EXPECT_TRUE(HasLine(run.out, std::string("minutesLeft = ") + c.minutes)) << run.out;
    const size_t said = run.out.find("\nthe caller's line = line 1 ");
    ASSERT_NE(said, std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.line, said), std::string::npos) << run.out;
  }
  // HATCHWORK_COM1 before the handle, as the door takes it.
  hwtest::ScopedEnv com1("HATCHWORK_COM1", "/dev/ttyS4");
  const auto run = RunTool({"dropdump", std::string(ZQ_SOURCE_DIR) +
                                            "/tests/tools/fixtures/door32/renegade/DOOR32.SYS"});
  EXPECT_NE(run.out.find("HATCHWORK_COM1=/dev/ttyS4 here, so the door takes that line and not "
                         "the handle"),
            std::string::npos)
      << run.out;
}

// A placeholder the environment lacks becomes nothing: said, with how to give it.
TEST(DropDump, AnUnsetPlaceholderIsSaid) {
  hwtest::TempDir d;
  d.Write("node2/door.sys", DoorSys("HUSH123"));
  d.Write("all.cfg", Lines({"node%PCBNODE%/door.sys", "The Board", "Pat", "Sysop"}));
  {
    hwtest::ScopedEnv node("PCBNODE", std::nullopt);
    const auto run = RunTool({"dropdump", "all.cfg"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(HasLine(run.out,
                        "configuration line 1: %PCBNODE% became nothing: PCBNODE is not "
                        "set here; the door has it from the BBS's command line "
                        "(/usr/bin/env PCBNODE=... zqtrivia ...), and PCBNODE=2 zqtool "
                        "dropdump all.cfg reads the file as the door given 2 does"))
        << run.out;
  }
  hwtest::ScopedEnv node("PCBNODE", "2");
  const auto run = RunTool({"dropdump", "all.cfg"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.find("became nothing"), std::string::npos) << run.out;
}

// A CR LF text with its 1-based line n replaced.
std::string WithLine(const std::string& text, size_t n, std::string_view line) {
  size_t start = 0;
  for (size_t i = 1; i < n; ++i) start = text.find("\r\n", start) + 2;
  return text.substr(0, start) + std::string(line) + text.substr(text.find("\r\n", start));
}

TEST(DropDump, WhatTheDoorCannotReadEndsWithItsMessage) {
  struct Case {
    const char* what;
    const char* file;
    std::string contents;
    const char* argument;
    const char* message;
    int exitCode = 1;
    const char* fifo = nullptr;  // a FIFO made under this name: refused, never waited on
  };
  const Case cases[] = {
      {"no such argument", nullptr, "", "GONE.SYS", "GONE.SYS: no such file", 2},
      {"argument in a missing folder", nullptr, "", "gone/DOOR.SYS", ": no such folder", 2},
      {"a folder", "sub/x", "", "sub", "sub: is a folder", 2},
      {"configuration naming a missing drop file", "a.cfg",
       Lines({"NODE9\\DOOR.SYS", "B", "F", "L"}), "a.cfg",
       "Error reading System File!!\" and reports File not found, error 53, line tag 30"},
      {"configuration of two lines", "a.cfg", Lines({"DOOR.SYS", "B"}), "a.cfg",
       "a.cfg: Input Past End, error 62"},
      {"port line too short", "DOOR.SYS", WithLine(DoorSys("pw"), 1, "CO"), "DOOR.SYS",
       "DOOR.SYS: Illegal Function Call, error 5, line tag 30"},
      {"name of no known kind", "USER.TXT", "x\r\n", "USER.TXT", "not a drop file the door knows"},
      {"a FIFO as the drop file", nullptr, "", "DOOR.SYS", "DOOR.SYS: is not a regular file", 2,
       "DOOR.SYS"},
      {"a FIFO as the configuration", nullptr, "", "a.cfg", "a.cfg: is not a regular file", 2,
       "a.cfg"},
      {"configuration naming a FIFO", "a.cfg", Lines({"DOOR.SYS", "B", "F", "L"}), "a.cfg",
       "Error reading System File!!\" and reports File not found, error 53", 1, "DOOR.SYS"},
      // Refused files name the line and the value.
      {"node too large", "DOOR.SYS", WithLine(DoorSys("pw"), 4, "40000"), "DOOR.SYS",
       "Overflow, error 6, line tag 30 (DOOR.SYS line 4: 40000 does not fit)"},
      {"port no port", "CALLINFO.BBS",
       Lines({"JOHN", "3", "X", "50", "45", "", "", "", "", "", "", "", "", "",  "",
              "",     "",  "",  "",   "",   "", "", "", "", "", "", "", "", "X", ""}),
       "CALLINFO.BBS", "(CALLINFO.BBS line 29: X is no port)"},
      {"DOOR32.SYS of no comm type", "door32.sys",
       Lines({"7", "9", "38400", "BBS", "1", "JOHN", "JOHN", "10", "30", "1", "1"}), "door32.sys",
       "Illegal Function Call, error 5, line tag 60 (door32.sys line 1: 7 is no comm type)"},
      {"more than a drop file holds", "DOOR.SYS", std::string(1024 * 1024 + 1, 'x'), "DOOR.SYS",
       "(DOOR.SYS: 1048577 bytes, more than the 1048576 a text file of this kind may hold)"},
  };
  for (const Case& c : cases) {
    hwtest::TempDir d;
    if (c.file) d.Write(c.file, c.contents);
    if (c.fifo) {
      ASSERT_EQ(mkfifo(d.File(c.fifo).c_str(), 0644), 0) << c.what;
    }
    const auto run = RunTool({"dropdump", c.argument});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    // Nothing but line 1 of a configuration is printed when the door cannot read it.
    std::string fields = run.out;
    for (size_t at; (at = fields.find("configuration line 1")) != std::string::npos;) {
      fields.erase(at, fields.find('\n', at) + 1 - at);
    }
    EXPECT_EQ(fields, "") << c.what;
  }
}

}  // namespace
