// The league's ledger as whole calls write it: one line per saved round when a
// league is joined, nothing without one, and a call that ends normally whatever
// the league folder does.
#include "game/league_ledger.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>

#include "game/game_main.hpp"
#include "game/player_record.hpp"
#include "game/question_record.hpp"
#include "support/door_harness.hpp"
#include "support/text_lines.hpp"

namespace {

// John Doe's call of two rounds, ready to play.
struct TwoRoundCall {
  hwtest::DoorHarness h;
  std::string tail;

  TwoRoundCall() {
    tail = h.WriteDoorSysSetup("JOHN DOE");
    hwtest::WriteStandInGameFiles(h.Dir());
    h.Dir().Write(
        "ZQ.DAT",
        zq::EncodeQuestion({"1", "Capital of France?", {"Rome", "Paris", "Oslo", "Bern"}, "B"}) +
            zq::EncodeQuestion({"2", "Two plus two?", {"3", "4", "5", "22"}, "B"}));
    // The score already at its limit: the ledger still counts what was won.
    h.Dir().Write("PLAYERS.DAT",
                  zq::EncodePlayer({"John Doe", "1", {"1", "1", "1", "1"}, "32767", "03-01-2026"}));
  }
  // Two rounds: right and wrong then Q; right then E.
  int PlayTwoRounds() {
    int64_t at = 10000;
    for (const char* in : {"Y\r", "\r", "1\r", "b\r", "a\r", "Q\r", "1\r", "B\r", "E\r", "N"}) {
      h.CallerTypesAt(at, in);
      at += 10000;
    }
    return h.Run([&] { zq::GameMain(h.Door(), tail); });
  }
};

// The call ended by its own exit, both rounds saved, each failed ledger line
// told in LEAGUE.ERR.
void ExpectTheCallWentOn(int exitCode, const std::string& players, const std::string& errors) {
  EXPECT_NE(exitCode, -1);
  EXPECT_EQ(players.substr(0, 8), "John Doe");
  EXPECT_EQ(zq::DecodePlayer(players).questionNumber, "2  ");
  EXPECT_EQ(hwtest::NthLine(errors, 1).find("league ledger not written"), 21u) << errors;
  EXPECT_NE(hwtest::NthLine(errors, 2), "");
}

struct LedgerCall : ::testing::Test, TwoRoundCall {
  void ExpectTheCallToGoOn() {
    const int exitCode = PlayTwoRounds();
    ExpectTheCallWentOn(exitCode, h.Dir().Read("PLAYERS.DAT"), h.Dir().Read(zq::kLeagueErrorFile));
  }
  bool Exists(const std::string& name) {
    return std::filesystem::exists(h.Dir().Path() + "/" + name);
  }
};

TEST_F(LedgerCall, EachSavedRoundIsOneLineWithTheRoundsOwnPoints) {
  h.Dir().Write("league/keep", "");
  h.Dir().Write(zq::kLeagueLinkFile, h.Dir().Path() + "/league\n");
  EXPECT_NE(PlayTwoRounds(), -1);

  const std::string ledger = h.Dir().Read("league/LEAGUE.LOG");
  const std::regex line(
      R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)\tJohn Doe\t(\d+)\t(\d+)\t1\t([0-9a-f]{16})\r\n)");
  std::vector<std::string> seen, ids;
  for (std::sregex_iterator it(ledger.begin(), ledger.end(), line), end; it != end; ++it) {
    seen.push_back((*it)[2].str() + "/" + (*it)[3].str());
    ids.push_back((*it)[4]);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"10/2", "10/1"})) << ledger;
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_FALSE(Exists(zq::kLeagueErrorFile));
}

TEST_F(LedgerCall, WithoutALeagueNothingIsWritten) {
  EXPECT_NE(PlayTwoRounds(), -1);
  for (const auto& entry : std::filesystem::directory_iterator(h.Dir().Path())) {
    EXPECT_EQ(entry.path().filename().string().find("LEAGUE"), std::string::npos) << entry.path();
  }
}

TEST_F(LedgerCall, AFolderThatCannotTakeTheLedgerNeverEndsTheCall) {
  // A file where the folder should be: every open below it fails.
  h.Dir().Write("notafolder", "");
  h.Dir().Write(zq::kLeagueLinkFile, h.Dir().Path() + "/notafolder\r\n");
  ExpectTheCallToGoOn();
}

TEST_F(LedgerCall, AFullSpoolNeverEndsTheCall) {
  // Every write to the ledger fails as on a full disk.
  std::filesystem::create_directory(h.Dir().File("league"));
  std::filesystem::create_symlink("/dev/full", h.Dir().File("league/LEAGUE.LOG"));
  h.Dir().Write(zq::kLeagueLinkFile, h.Dir().File("league") + "\n");
  ExpectTheCallToGoOn();
}

// What the call on a read-only league folder left, as fields. Root cannot be
// kept out of a folder by its mode, so the folder is bound read-only onto
// itself, in a mount namespace of the child's own that nothing else sees.
// The first field is "played", or "skip" and why the folder could not be made.
std::vector<std::string> CallOnAReadOnlyLeagueFolder(const std::string& ledgerBefore) {
  const auto unavailable = [](const char* what) {
    return std::vector<std::string>{"skip", what + std::string(": ") + strerror(errno)};
  };
  if (unshare(CLONE_NEWNS) != 0) return unavailable("unshare");
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return unavailable("mount");
  TwoRoundCall call;
  hwtest::TempDir& dir = call.h.Dir();
  dir.Write("league/LEAGUE.LOG", ledgerBefore);
  dir.Write(zq::kLeagueLinkFile, dir.File("league") + "\n");
  const std::string league = dir.File("league");
  if (mount(league.c_str(), league.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      mount(nullptr, league.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    return unavailable("read-only bind mount");
  }
  const std::string dropBefore = dir.Read("DOOR.SYS");
  const int exitCode = call.PlayTwoRounds();
  std::vector<std::string> left = {"played",
                                   std::to_string(exitCode),
                                   dir.Read("PLAYERS.DAT"),
                                   dir.Read(zq::kLeagueErrorFile),
                                   dir.Read("league/LEAGUE.LOG"),
                                   dir.Read("DOOR.SYS") != dropBefore ? "written" : "unchanged"};
  umount2(league.c_str(), MNT_DETACH);  // so the folder can be removed
  return left;
}

// Runs f in a child process; its fields come back NUL-separated down a pipe.
std::vector<std::string> InAChild(const std::function<std::vector<std::string>()>& f) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {"pipe failed"};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    std::string out;
    try {
      for (const std::string& field : f()) out += field + '\0';
    } catch (const std::exception& e) {
      out = std::string("threw: ") + e.what();
    }
    for (size_t put = 0; put < out.size();) {
      const ssize_t n = write(pipeFds[1], out.data() + put, out.size() - put);
      if (n <= 0) _exit(1);
      put += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(pipeFds[1]);
  std::string in;
  char buf[4096];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) in.append(buf, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  std::vector<std::string> fields;
  for (size_t at = 0, end; (end = in.find('\0', at)) != std::string::npos; at = end + 1) {
    fields.push_back(in.substr(at, end - at));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || fields.empty()) fields = {in};
  return fields;
}

TEST(LedgerOnAReadOnlySpool, TheCallEndsNormallyAndTheLedgerIsLeftAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "a read-only mount needs root";
  const std::string ledgerBefore = "2026-03-20T10:00:00Z\tJohn Doe\t10\t1\t1\t00112233445566aa\r\n";
  const auto left = InAChild([&] { return CallOnAReadOnlyLeagueFolder(ledgerBefore); });
  if (left.size() == 2 && left[0] == "skip") GTEST_SKIP() << left[1];
  ASSERT_EQ(left.size(), 6u) << left[0];
  ExpectTheCallWentOn(std::stoi(left[1]), left[2], left[3]);
  EXPECT_NE(left[3].find("Read-only file system"), std::string::npos) << left[3];
  EXPECT_EQ(left[4], ledgerBefore);
  EXPECT_EQ(left[5], "written");  // the drop file handed back to the BBS
}

TEST(LedgerLine, ControlBytesInANameCannotAddFieldsOrLines) {
  const std::pair<const char*, const char*> cases[] = {
      {"JOHN DOE", "JOHN DOE"}, {"  padded  ", "padded"}, {"tab\there", "tab here"},
      {"cr\r\nlf", "cr  lf"},   {"caf\x82", "caf\x82"},
  };
  for (const auto& [name, written] : cases) {
    EXPECT_EQ(zq::LedgerLine({.playerName = name, .points = 30, .answered = 4, .node = 2}, 0,
                             "0011223344556677"),
              std::string("1970-01-01T00:00:00Z\t") + written + "\t30\t4\t2\t0011223344556677")
        << name;
  }
}

}  // namespace

namespace {

// The menu's league key: offered and taken only when a league is joined.
TEST(LeagueMenu, TheStandingsAreOfferedOnlyInALeague) {
  struct Case {
    bool joined;
    std::string menuRow;  // row 14 from column 13
    std::string afterL;   // the screen's first row after L
  };
  // Without a league L is not a menu key: the menu (its stand-in screen) stays.
  const Case cases[] = {{true, "L = LEAGUE STANDINGS", " 1. Ann"},
                        {false, std::string(20, ' '), "[0009.D"}};
  for (const Case& c : cases) {
    hwtest::DoorHarness call;
    const std::string cfg = call.WriteDoorSysSetup("JOHN DOE");
    hwtest::WriteStandInGameFiles(call.Dir());
    if (c.joined) {
      call.Dir().Write("league/ZQLEAGUEG.BLT", "\x1b[2J 1. Ann\r\n");
      call.Dir().Write(zq::kLeagueLinkFile, call.Dir().Path() + "/league\n");
    }
    std::string row14, shown;
    int64_t at = 10000;
    for (const char* in : {"Y\r", "\r", "L\r", "\r", "E\r", "N"}) {
      call.CallerTypesAt(at, in);
      at += 10000;
    }
    call.Clock().At(25000, [&] { row14 = call.Screen().Text(14, 13, 20); });
    call.Clock().At(35000, [&] { shown = call.Screen().Text(1, 1, 7); });
    EXPECT_NE(call.Run([&] { zq::GameMain(call.Door(), cfg); }), -1);
    EXPECT_EQ(row14, c.menuRow);
    EXPECT_EQ(shown, c.afterL);
  }
}

}  // namespace
