// Whole calls with the sysop's ZQOPTS.CFG: each option against a call without
// it (what changes, and nothing else), question packs with their own places,
// shuffled orders and daily limits across calls, one call after another in the
// same game folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "game/game_main.hpp"
#include "game/player_record.hpp"
#include "game/question_record.hpp"
#include "platform/numbers.hpp"
#include "support/door_harness.hpp"

namespace {

using Files = std::map<std::string, std::string>;

// Questions "<tag>1?" ... "<tag>n?", answers "<tag><k>a" to "<tag><k>d", B right.
std::string Pack(const std::string& tag, int count) {
  std::string file;
  for (int k = 1; k <= count; ++k) {
    const std::string q = tag + std::to_string(k);
    file +=
        zq::EncodeQuestion({std::to_string(k), q + "?", {q + "a", q + "b", q + "c", q + "d"}, "B"});
  }
  return file;
}

// What the game writes that a call may carry to the next one.
const char* const kCarried[] = {"PLAYERS.DAT", "ZQPLACES.DAT", "ZQDAILY.DAT"};
const char* const kWritten[] = {"PLAYERS.DAT", "ZQPLACES.DAT", "ZQDAILY.DAT",   "ZQKWZ1.BLT",
                                "ZQKWZ1G.BLT", "BLT/ANSI.BLT", "BLT/PLAIN.BLT", "ZQKWZ.LOG"};

struct Call {
  std::string user = "JOHN DOE";
  hw::LocalTime start = {2026, 3, 21, 14, 3, 0, 0};
  Files files;                        // over the installation: ZQOPTS.CFG, packs, carried files
  std::vector<std::string> inputs;    // typed at 10-second steps from 10 s
  std::map<int64_t, std::string> at;  // more typing at given times
  std::vector<int64_t> looks;         // whole screens taken at these times
  int64_t hangUpAt = 0;               // the caller hangs up then (0: never)
};

struct Seen {
  std::map<int64_t, std::string> screens;  // rows 1-23, one per line
  Files files;                             // of kWritten, those that exist
  std::string received;
};

Seen Play(const Call& call) {
  hwtest::DoorHarness h(call.start);
  const std::string tail = h.WriteDoorSysSetup(call.user);
  h.Dir().Write("SYSOP.CFG", "BLT\\ANSI.BLT\r\nBLT\\PLAIN.BLT\r\nx\r\nx\r\nx\r\nx\r\n");
  h.Dir().Write("BLT/keep", "");
  for (const char* screen : {"0001.DAT", "0002.DAT", "0005.DAT", "0006.DAT", "0009.DAT"}) {
    h.Dir().Write(screen, std::string("[") + screen + "]");
  }
  h.Dir().Write("HELP.DAT", "HELP TEXT\r\n");
  h.Dir().Write("ZQ.DAT", Pack("Z", 6));
  for (const auto& [name, contents] : call.files) h.Dir().Write(name, contents);
  int64_t when = 10000;
  for (const std::string& in : call.inputs) {
    h.CallerTypesAt(when, in);
    when += 10000;
  }
  for (const auto& [ms, in] : call.at) h.CallerTypesAt(ms, in);
  if (call.hangUpAt > 0) h.HangUpAt(call.hangUpAt);
  Seen seen;
  for (int64_t ms : call.looks) {
    h.Clock().At(ms, [&, ms] {
      for (int r = 1; r <= 23; ++r) seen.screens[ms] += h.Screen().Row(r) + "\n";
    });
  }
  h.Run([&] { zq::GameMain(h.Door(), tail); });
  for (const char* name : kWritten) {
    if (std::filesystem::exists(h.Dir().File(name))) seen.files[name] = h.Dir().Read(name);
  }
  seen.received = h.CallerReceived();
  return seen;
}

// The carried files of a call, for the next call in the same folder.
Files Carry(const Seen& seen, Files more = {}) {
  for (const char* name : kCarried) {
    if (seen.files.count(name)) more[name] = seen.files.at(name);
  }
  return more;
}

std::string Record(const std::string& question, const std::string& score) {
  return zq::EncodePlayer({"JOHN DOE", question, {"1", "1", "1", "1"}, score, "03-21-2026"});
}

// Row r (1-based) of a screen.
std::string RowOf(const std::string& screen, int r) {
  size_t at = 0;
  for (int i = 1; i < r; ++i) at = screen.find('\n', at) + 1;
  return screen.substr(at, screen.find('\n', at) - at);
}

// One round: a wrong answer at 40 s, "b" typed at 50 s and ENTER only at 100 s
// (a time limit under 50 seconds takes the "b" away), Q, then E.
Call OneRound(const std::string& options) {
  Call call;
  if (!options.empty()) call.files["ZQOPTS.CFG"] = options;
  call.inputs = {"Y\r", "\r", "1\r", "a\r", "b"};
  call.at = {{100000, "\r"}, {110000, "Q\r"}, {120000, "E\r"}, {130000, "N"}};
  call.looks = {41000, 45000, 101000, 105000};
  return call;
}

TEST(GameOptions, EachOptionChangesOnlyWhatItIsFor) {
  const Seen off = Play(OneRound(""));
  ASSERT_EQ(off.files.at("PLAYERS.DAT"), Record("3", "10"));
  ASSERT_EQ(hw::Trim(RowOf(off.screens.at(105000), 4)), "Z3?");
  const std::string daily = hw::PadField("JOHN DOE", 30) + " 03-21-2026 ";
  struct Case {
    const char* options;
    std::set<std::string> changed;  // screens by time, files by name
    std::function<void(const Seen&)> check;
  };
  const std::set<std::string> bulletins = {"ZQKWZ1.BLT", "ZQKWZ1G.BLT", "BLT/ANSI.BLT",
                                           "BLT/PLAIN.BLT"};
  auto with = [](std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"# nothing set\r\n\r\n; still nothing\r\n", {}, nullptr},
      {"pack = zq.dat\ntitle = General\norder = in order\nanswers = as stored\n"
       "answer seconds = 120\nshow right answer = no\nshow streak = off\n",
       {},
       nullptr},
      {"answer seconds = 30\r\n", with({"101000", "105000", "PLAYERS.DAT"}, bulletins),
       [](const Seen& s) {
         EXPECT_EQ(s.files.at("PLAYERS.DAT"), Record("2", "0"));
         EXPECT_EQ(hw::Trim(RowOf(s.screens.at(105000), 4)), "Z2?");
       }},
      {"Show Right Answer\t=\tyes\n",
       {"41000"},
       [](const Seen& s) {
         EXPECT_EQ(RowOf(s.screens.at(41000), 19).substr(50, 16), "WRONG  Answer: B");
       }},
      {"show streak = yes\n",
       {"41000", "45000", "101000", "105000"},
       [](const Seen& s) {
         EXPECT_EQ(RowOf(s.screens.at(45000), 19).substr(23, 9), "Streak 0 ");
         EXPECT_EQ(RowOf(s.screens.at(105000), 19).substr(23, 9), "Streak 1 ");
       }},
      {"rounds per day = 1\n",
       {"ZQDAILY.DAT"},
       [&](const Seen& s) { EXPECT_EQ(s.files.at("ZQDAILY.DAT"), daily + "2 1\r\n"); }},
      {"questions per day = 1\n",
       with({"45000", "101000", "105000", "PLAYERS.DAT", "ZQDAILY.DAT"}, bulletins),
       [&](const Seen& s) {
         EXPECT_NE(s.screens.at(45000).find("You have played all you may today."),
                   std::string::npos);
         EXPECT_EQ(s.files.at("PLAYERS.DAT"), Record("2", "0"));
         EXPECT_EQ(s.files.at("ZQDAILY.DAT"), daily + "1 1\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const Seen on = Play(OneRound(c.options));
    for (const auto& [ms, screen] : off.screens) {
      EXPECT_EQ(on.screens.at(ms) != screen, c.changed.count(std::to_string(ms)) == 1)
          << ms << "\n"
          << on.screens.at(ms);
    }
    std::set<std::string> names;
    for (const auto& f : off.files) names.insert(f.first);
    for (const auto& f : on.files) names.insert(f.first);
    for (const std::string& name : names) {
      const bool differs = !off.files.count(name) || !on.files.count(name) ||
                           off.files.at(name) != on.files.at(name);
      EXPECT_EQ(differs, c.changed.count(name) == 1) << name;
    }
    if (c.changed.empty()) {
      EXPECT_EQ(on.received, off.received);
    }
    if (c.check) c.check(on);
  }
}

constexpr const char* kPacks =
    "pack = ZQ.DAT\r\ntitle = General knowledge\r\n"
    "pack = HIST.DAT\r\ntitle = History\r\nlevel = 10\r\n"
    "pack = SCI.DAT\r\ntitle = Science\r\nlevel = 100\r\n"
    "pack = SYSOP.DAT\r\ntitle = Sysops only\r\nlevel = 101\r\n";

TEST(GameOptions, ThreePacksKeepTheirOwnPlacesAcrossCalls) {
  // First call: two answers in History, one in Science, none in General.
  Call first;
  first.files = {{"ZQOPTS.CFG", kPacks},
                 {"HIST.DAT", Pack("H", 5)},
                 {"SCI.DAT", Pack("S", 5)},
                 {"SYSOP.DAT", Pack("X", 5)}};
  first.inputs = {"Y\r", "\r",  "1\r", "2\r", "b\r", "b\r", "Q\r", "1\r",
                  "3\r", "b\r", "Q\r", "1\r", "1\r", "Q\r", "E\r", "N"};
  first.looks = {35000};
  const Seen one = Play(first);
  const std::string list = one.screens.at(35000);
  EXPECT_NE(list.find("1 = General knowledge"), std::string::npos) << list;
  EXPECT_NE(list.find("2 = History"), std::string::npos);
  EXPECT_NE(list.find("3 = Science"), std::string::npos);
  EXPECT_EQ(list.find("Sysops only"), std::string::npos);
  EXPECT_EQ(list.find("4 ="), std::string::npos);
  EXPECT_EQ(one.files.at("PLAYERS.DAT"), Record("1", "30"));
  const std::string key = hw::PadField("JOHN DOE", 30);
  EXPECT_EQ(one.files.at("ZQPLACES.DAT"),
            key + " HIST.DAT     3\r\n" + key + " SCI.DAT      2\r\n");

  // Second call: each pack goes on from its own place.
  Call second;
  second.start.hour = 20;
  second.files = Carry(one, first.files);
  second.inputs = {"Y\r", "\r",  "1\r", "2\r", "Q\r", "1\r", "3\r",
                   "Q\r", "1\r", "1\r", "Q\r", "E\r", "N"};
  second.looks = {45000, 75000, 105000};
  const Seen two = Play(second);
  EXPECT_EQ(hw::Trim(RowOf(two.screens.at(45000), 4)), "H3?");
  EXPECT_EQ(hw::Trim(RowOf(two.screens.at(75000), 4)), "S2?");
  EXPECT_EQ(hw::Trim(RowOf(two.screens.at(105000), 4)), "Z1?");
  EXPECT_EQ(RowOf(two.screens.at(105000), 19).substr(16, 2), "30");
}

TEST(GameOptions, APackAboveEveryOpenOneLeavesNothingToChoose) {
  Call call;
  call.files = {{"ZQOPTS.CFG", "pack = SYSOP.DAT\nlevel = 200\n"}, {"SYSOP.DAT", Pack("X", 2)}};
  call.inputs = {"Y\r", "\r", "1\r", "\r", "E\r", "N"};
  call.looks = {35000};
  const Seen seen = Play(call);
  EXPECT_NE(seen.screens.at(35000).find("No question pack is open to you."), std::string::npos)
      << seen.screens.at(35000);
  EXPECT_FALSE(seen.files.count("PLAYERS.DAT"));
}

// The questions a caller sees, one answered every 10 seconds from 40 s, the
// call cut off (a hang-up: nothing saved) after `answers`.
std::vector<std::string> ShuffledRun(const std::string& user, Files files, int answers, bool hangUp,
                                     Seen* out = nullptr) {
  Call call;
  call.user = user;
  call.files = std::move(files);
  call.files["ZQOPTS.CFG"] = "order = shuffled\nanswers = shuffled\n";
  call.inputs = {"Y\r", "\r", "1\r"};
  for (int i = 0; i < answers; ++i) {
    call.inputs.push_back("a\r");
    call.looks.push_back(35000 + 10000 * i);
  }
  if (hangUp) {
    call.hangUpAt = 35000 + 10000 * answers;
  } else {
    call.inputs.insert(call.inputs.end(), {"Q\r", "E\r", "N"});
  }
  const Seen seen = Play(call);
  std::vector<std::string> asked;
  for (const auto& [ms, screen] : seen.screens) asked.push_back(hw::Trim(RowOf(screen, 4)));
  if (out) *out = seen;
  return asked;
}

TEST(GameOptions, ShuffledOrderResumesAfterAHangUpAndDiffersBetweenPlayers) {
  Seen saved;
  const std::vector<std::string> john = ShuffledRun("JOHN DOE", {}, 6, false, &saved);
  std::set<std::string> all(john.begin(), john.end());
  EXPECT_EQ(all.size(), 6u) << "every question once in six";
  EXPECT_NE(john, (std::vector<std::string>{"Z1?", "Z2?", "Z3?", "Z4?", "Z5?", "Z6?"}));
  EXPECT_NE(ShuffledRun("MARY ROE", {}, 6, false), john);

  // Two answers saved, then a call cut off after two more: the next call goes on
  // from the saved place with the same sequence.
  Seen firstTwo;
  ShuffledRun("JOHN DOE", {}, 2, false, &firstTwo);
  const std::vector<std::string> cut = ShuffledRun("JOHN DOE", Carry(firstTwo), 2, true);
  EXPECT_EQ(cut, (std::vector<std::string>{john[2], john[3]}));
  EXPECT_EQ(ShuffledRun("JOHN DOE", Carry(firstTwo), 1, false),
            (std::vector<std::string>{john[2]}));
}

TEST(GameOptions, ShuffledAnswersFollowTheirTextAndDifferBetweenPlayers) {
  // The right answer is always "<q>b"; typed by its letter on screen it is right.
  auto answersOf = [](const std::string& user) {
    Call call;
    call.user = user;
    call.files["ZQOPTS.CFG"] = "answers = shuffled\n";
    call.inputs = {"Y\r", "\r", "1\r"};
    call.looks = {35000};
    const Seen seen = Play(call);
    std::string rows;
    for (int r = 8; r <= 11; ++r) rows += hw::Trim(RowOf(seen.screens.at(35000), r)) + "|";
    return rows;
  };
  const std::string john = answersOf("JOHN DOE"), mary = answersOf("MARY ROE");
  for (const char* a : {"Z1a", "Z1b", "Z1c", "Z1d"}) EXPECT_NE(john.find(a), std::string::npos);
  EXPECT_NE(john, mary);
  const size_t right = john.find("Z1b");
  const std::string letter(1, john[right - 3]);
  Call call;
  call.files["ZQOPTS.CFG"] = "answers = shuffled\n";
  call.inputs = {"Y\r", "\r", "1\r", letter + "\r", "Q\r", "E\r", "N"};
  EXPECT_EQ(Play(call).files.at("PLAYERS.DAT"), Record("2", "10"));
}

TEST(GameOptions, DailyLimitSurvivesAHangUpAndResetsTheNextDay) {
  const Files options = {{"ZQOPTS.CFG", "questions per day = 2\n"}};
  const std::string key = hw::PadField("JOHN DOE", 30);
  // One answer, then the caller hangs up: nothing is saved, the answer counts.
  Call first;
  first.files = options;
  first.inputs = {"Y\r", "\r", "1\r", "b\r"};
  first.hangUpAt = 45000;
  const Seen one = Play(first);
  EXPECT_EQ(one.files.at("PLAYERS.DAT"), "") << "no record saved";
  EXPECT_EQ(one.files.at("ZQDAILY.DAT"), key + " 03-21-2026 1 1\r\n");
  // Later that day one more answer ends the round, and a new round is refused.
  Call later;
  later.start.hour = 22;
  later.files = Carry(one, options);
  later.inputs = {"Y\r", "\r", "1\r", "b\r", "\r", "1\r", "\r", "E\r", "N"};
  later.looks = {45000, 65000};
  const Seen two = Play(later);
  for (int64_t ms : {45000, 65000}) {
    EXPECT_NE(two.screens.at(ms).find("You have played all you may today."), std::string::npos)
        << two.screens.at(ms);
  }
  EXPECT_EQ(two.files.at("PLAYERS.DAT"), Record("2", "10"));
  // The next day the caller plays on, and the old day's line is gone.
  Call next;
  next.start = {2026, 3, 22, 9, 0, 0, 0};
  next.files = Carry(two, options);
  next.inputs = {"Y\r", "\r", "1\r", "b\r", "Q\r", "E\r", "N"};
  next.looks = {35000};
  const Seen three = Play(next);
  EXPECT_EQ(hw::Trim(RowOf(three.screens.at(35000), 4)), "Z2?");
  EXPECT_EQ(three.files.at("ZQDAILY.DAT"), key + " 03-22-2026 1 1\r\n");
}

}  // namespace
