// The hub's exec hook: what binkd hands it is queued only from a password
// session, out of the secure inbound, from an active member sending its own
// snapshot signed by its own key.
#include <gtest/gtest.h>

#include <filesystem>

#include "league/hub.hpp"
#include "league/league_error.hpp"
#include "league/league_format.hpp"
#include "league/league_store.hpp"
#include "platform/files.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(HubQueue, OnlyAMembersOwnSignedSnapshotFromAPasswordSessionIsQueued) {
  hwtest::TempDir d(false);
  fs::create_directories(d.File("in"));
  fs::create_directories(d.File("other"));
  // The folder "in" is the hub's secure inbound in these cases; "other" exists beside it so that a
  // file can lie outside.
  league::InitHub(d.File("hub"),
                  {"zq-league", "99:1/100@zqnet", d.File("outbound"), 99, d.File("in"), 3});
  const std::string key = league::EnsureKeyPair(d.File("b101"));
  league::EnsureKeyPair(d.File("b102"));
  // The roster holds the public half of each key pair; the secret half stays in the board's
  // folder, where the snapshot helper reads it.
  league::SaveRoster(
      d.File("hub"),
      {{"99:1/101@zqnet", key, "active", 'h', {}},
       {"99:1/102@zqnet", league::EnsureKeyPair(d.File("b102")), "suspended", 'h', {}}});
  // Board, signer and key folder are separate arguments, so a case can name one board and sign
  // with another's key. The league id can differ too, while the signature stays good.
  auto snapshot = [&](const std::string& board, const std::string& signer, const char* keyDir,
                      const std::string& leagueId = "zq-league") {
    league::Snapshot s{leagueId, "2026-12", board, 1, 1797000000, 0, {{"Ann", 10, 1, 1}}};
    return league::Seal(league::kSnapshotKind, signer, league::ToJson(s),
                        league::ReadSecretKey(d.File(keyDir)));
  };
  struct Case {
    const char* why;
    std::string folder, name, bytes, session, secure;
    bool queued;
  };
  const std::string own = snapshot("99:1/101@zqnet", "99:1/101@zqnet", "b101");
  // The mailer gives the session address without its domain: "99:1/101" has to match the roster's
  // "99:1/101@zqnet" for the first case to be queued.
  const Case cases[] = {
      {"a member's own", "in", "zqs-a.zqs", own, "99:1/101", "1", true},
      {"no password", "in", "zqs-b.zqs", own, "99:1/101", "0", false},
      {"outside the secure inbound", "other", "zqs-c.zqs", own, "99:1/101", "1", false},
      {"not a packet's name", "in", "evil.sh", own, "99:1/101", "1", false},
      {"sender not on the roster", "in", "zqs-d.zqs", own, "99:1/103", "1", false},
      {"suspended sender", "in", "zqs-e.zqs", snapshot("99:1/102", "99:1/102", "b102"), "99:1/102",
       "1", false},
      {"another board's snapshot", "in", "zqs-f.zqs", own, "99:1/102", "1", false},
      {"signed with another key", "in", "zqs-g.zqs",
       snapshot("99:1/101@zqnet", "99:1/101@zqnet", "b102"), "99:1/101", "1", false},
      {"another league", "in", "zqs-h.zqs",
       snapshot("99:1/101@zqnet", "99:1/101@zqnet", "b101", "other"), "99:1/101", "1", false},
  };
  for (const Case& c : cases) {
    const std::string path = d.File(c.folder + "/" + c.name);
    d.Write(c.folder + "/" + c.name, c.bytes);
    // A refusal shows itself only as a LeagueError; an exception of another type escapes and fails
    // the test.
    bool queued = true;
    try {
      league::QueueSnapshot(d.File("hub"), path, c.session, c.secure, 1797000100);
    } catch (const league::LeagueError&) {
      queued = false;
    }
    EXPECT_EQ(queued, c.queued) << c.why;
    // The queued name is the time passed in, an underscore and the file's own name, such as
    // 1797000100_zqs-a.zqs. Looking for it also proves that a refused file left nothing under that
    // name.
    EXPECT_EQ(fs::exists(d.File("hub/queue/1797000100_" + c.name)), c.queued) << c.why;
  }
}

// A refused file's name is the sender's choice: in the log it stays one line,
// with no byte a terminal would act on.
TEST(HubQueue, ASendersFileNameReachesTheLogAsOneInertLine) {
  hwtest::TempDir d(false);
  const std::string log = d.File("hub.log");
  // The name holds a line end followed by text shaped like a log entry of its own. If the line end
  // got through, ReadTextLines would return two lines or more.
  league::LogLine(log, "refused /in/a\n2026-12-01T00:00:00Z kept\x1b]0;x\x07\r.zqs: no password");
  const auto lines = hw::ReadTextLines(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find_first_of("\x1b\x07\r\n"), std::string::npos) << lines[0];
  // The words after the line end must survive: cutting the name there would also give one line,
  // but would hide part of what was refused.
  EXPECT_NE(lines[0].find("kept"), std::string::npos);
}

}  // namespace
