// zqtool check: every way a question file makes the game skip or mishandle a
// question is named, record by record.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/question_record.hpp"
#include "run_tool.hpp"
#include "support/temp_dir.hpp"

namespace {

using tooltest::RunTool;

std::string Question(const std::string& number, const std::string& right = "A",
                     const std::string& text = "A question?") {
  return zq::EncodeQuestion({number, text, {"one", "two", "three", "four"}, right});
}

// Whether a line of the output starts with start and names what.
bool HasLine(const std::string& out, const std::string& start, const std::string& what) {
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(start, 0) == 0 && line.find(what) != std::string::npos) return true;
  }
  return false;
}

TEST(Check, NamesEachFaultAtItsRecord) {
  hwtest::TempDir d;
  const std::string zeroFilled(25, '\0');  // as an editor that pads with NUL leaves it
  d.Write("ZQ.DAT", Question("1") +        // 1
                        Question("2", "A", std::string(80, 'w')) +                           // 2
                        Question("2") +                                                      // 3
                        Question("07") +                                                     // 4
                        Question("3", "E") +                                                 // 5
                        Question("5") +                                                      // 6
                        Question("x1") +                                                     // 7
                        zq::EncodeQuestion({"1", "Q?", {"a", zeroFilled, "c", "d"}, "A"}) +  // 8
                        Question("6", " ") +                                                 // 9
                        std::string(100, 'p'));
  struct Expect {
    std::string record;
    std::string what;
  };
  const std::vector<Expect> expected = {
      {"record 2 (question \"2  \")", "question text is 80 characters long, at most 79 fit"},
      {"record 3 (question \"2  \")", "duplicate of record 2 (question 2)"},
      {"record 4 (question \"07 \")", "zero-padded number \"07\" never matches question 7"},
      {"record 5 (question \"3  \")", "right answer \"E\" is not A to D"},
      {"record 6 (question \"5  \")", "never asked: after question 3"},
      {"record 7 (question \"x1 \")", "\"x1\" is not a number"},
      {"record 8 (question \"1  \")", "duplicate of record 1 (question 1)"},
      {"record 8 (question \"1  \")", "answer B \"^@^@^@"},
      {"record 8 (question \"1  \")", "holds control bytes"},
      {"record 9 (question \"6  \")", "has no right answer"},
      {"record 9 (question \"6  \")", "never asked: after question 3"},
      {"record 10:", "partial record of 100 bytes"},
  };
  const auto run = RunTool({"check", "ZQ.DAT"});
  EXPECT_EQ(run.exitCode, 1);
  for (const Expect& e : expected) {
    EXPECT_TRUE(HasLine(run.out, e.record, e.what)) << e.record << "\n" << run.out;
  }
  EXPECT_FALSE(HasLine(run.out, "record 1 ", "")) << run.out;
  EXPECT_NE(run.out.find("9 records, 11 faults found"), std::string::npos) << run.out;
}

TEST(Check, FilesThatCannotStartARound) {
  struct Case {
    std::string contents;
    std::string what;
  };
  const std::vector<Case> cases = {
      {Question("2") + Question("3"), "ZQ.DAT: has no question 1"},
      {"", "ZQ.DAT: holds no questions"},
      {std::string(183, ' '), "ZQ.DAT: holds no questions"},
  };
  for (const Case& c : cases) {
    hwtest::TempDir d;
    d.Write("ZQ.DAT", c.contents);
    const auto run = RunTool({"check", "ZQ.DAT"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find(c.what), std::string::npos) << run.out;
  }
}

// What the game accepts must not be reported: numbers in any physical order,
// blanks before a number, a lower-case right answer.
TEST(Check, WhatTheGameAcceptsIsClean) {
  hwtest::TempDir d;
  d.Write("ZQ.DAT", Question("3", "d") + Question(" 1", "b") + Question("2", "C"));
  const auto run = RunTool({"check", "ZQ.DAT"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out, "ZQ.DAT: 3 records, no faults found\n");

  const auto missing = RunTool({"check", "NOPE.DAT"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("NOPE.DAT: no such file"), std::string::npos) << missing.err;
}

// Questions are asked by number, so a pattern in the right letters, in that
// order, lets a caller score without reading. A file laid out out of order is
// judged in the order it is asked.
TEST(Check, WarnsWhenTheRightAnswersFollowAShortCycle) {
  struct Case {
    std::string rights;  // the right letter of questions 1, 2, 3 ...
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"CDABCDABCDABCDABCDABCDABCDABCDABCDABCDAB", "the letter after the last right one"},
      {"DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD", "the same letter as the last right one"},
      {"ABABABABABABABABABABABABABABABABABABABAB", "the right letter of two questions before"},
      {"ACBDACBDACBDACBDACBDACBDACBDACBDACBDACBD", "the right letter of four questions before"},
      {"CBDAAACABAADDABADAABADABABCDBACBABCAAABD", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rights);
    hwtest::TempDir d;
    std::string file;  // the last question first: the order asked is what counts
    for (size_t n = c.rights.size(); n >= 1; --n) {
      file += Question(std::to_string(n), std::string(1, c.rights[n - 1]));
    }
    d.Write("ZQ.DAT", file);
    const auto run = RunTool({"check", "ZQ.DAT"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    if (c.warning.empty()) {
      EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
      continue;
    }
    EXPECT_NE(run.out.find("ZQ.DAT: warning: the right answers follow a short cycle: guessing " +
                           c.warning),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("no faults found, 1 warning"), std::string::npos) << run.out;
  }
}

}  // namespace
