// zqtool compile: the question source into ZQ.DAT, errors with line numbers,
// nothing written on any error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/question_record.hpp"
#include "run_tool.hpp"
#include "support/temp_dir.hpp"

namespace {

using tooltest::RunTool;

std::string Block(const std::string& q, const std::string& right = "B",
                  const std::string& answerA = "Venus") {
  // A single line end closes the block. Callers that join blocks add one more for the blank line,
  // which puts the next question 7 lines further on.
  return "Q: " + q + "\nA: " + answerA + "\nB: Mars\nC: Jupiter\nD: Saturn\nAnswer: " + right +
         "\n";
}

// Cuts the file into fixed-size records and decodes each one. Bytes left over at the end that do
// not fill a record are dropped without a word, so tests that care about the exact length compare
// the size themselves.
std::vector<zq::QuestionRecord> Records(const std::string& bytes) {
  std::vector<zq::QuestionRecord> out;
  for (size_t p = 0; p + zq::question_layout::kRecordSize <= bytes.size();
       p += zq::question_layout::kRecordSize) {
    // The view runs from this record to the end of the file, not just to the end of the record, so
    // the decoder has to stop after one record by itself.
    out.push_back(zq::DecodeQuestion(std::string_view(bytes).substr(p)));
  }
  return out;
}

TEST(Compile, ReadableSourceBecomesNumberedRecordsThatCheckClean) {
  hwtest::TempDir d;
  // CR LF line ends, comments inside and between blocks, keys in any case,
  // runs of blank lines, blanks around values, a UTF-8 accent.
  d.Write("q.txt",
          "\xEF\xBB\xBF# the sample\r\n\r\n"
          "Q:   Which planet is known as the red planet?  \r\n"
          "a: Venus\r\nB: Mars\r\n# a note in the middle\r\nc: Jupiter\r\nD: Saturn\r\n"
          "ANSWER: b\r\n\r\n\r\n"
          "Q: Caf\xC3\xA9 is French for?\r\nA: Tea\r\nB: Cake\r\nC: Coffee\r\nD: Bread\r\n"
          "Answer: C\r\n");

  const auto run = RunTool({"compile", "q.txt", "ZQ.DAT"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const std::string bytes = d.Read("ZQ.DAT");
  // The file is nothing but records, with no header or trailer. This has to be an ASSERT, since
  // the lines below index two records.
  ASSERT_EQ(bytes.size(), 2 * zq::question_layout::kRecordSize);
  const auto records = Records(bytes);
  // The number is padded on the right to its three columns.
  EXPECT_EQ(records[0].number, "1  ");
  // The question is 40 characters, and the 41st is padding: the blanks typed around the value are
  // gone and the field is filled up with its own.
  EXPECT_EQ(records[0].text.substr(0, 41), "Which planet is known as the red planet? ");
  EXPECT_EQ(records[0].answers[3].substr(0, 7), "Saturn ");
  // The source says "b"; the record holds the capital.
  EXPECT_EQ(records[0].rightAnswer, "B");
  EXPECT_EQ(records[1].number, "2  ");
  // The two UTF-8 bytes of the accent become one byte, so 19 characters of text and one blank of
  // padding make 20.
  EXPECT_EQ(records[1].text.substr(0, 20), "Caf\x82 is French for? ");  // CP437 e acute
  EXPECT_EQ(records[1].rightAnswer, "C");

  const auto check = RunTool({"check", "ZQ.DAT"});
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_NE(check.out.find("no faults found"), std::string::npos) << check.out;
}

TEST(Compile, EveryMistakeIsReportedWithItsLineAndNothingIsWritten) {
  struct Case {
    std::string source;
    // The match is a substring, and the rows give just the file and line. The last row has no
    // line, because a source without questions has no line to blame.
    std::string where;  // "q.txt:LINE: error: "
    std::string what;
  };
  const std::vector<Case> cases = {
      {Block(std::string(81, 'x')), "q.txt:1:", "81 characters long, at most 79"},
      {Block(std::string(79, 'w') + "?"), "q.txt:1:", "question is 80 characters long, at most 79"},
      {Block("Fine?", "B", std::string(26, 'v')), "q.txt:2:", "answer A is 26 characters"},
      {Block("Fine?", "E"), "q.txt:6:", "must be one of A, B, C, D"},
      {Block("Fine?", "AB"), "q.txt:6:", "must be one of A, B, C, D"},
      {Block("Fine?", "B", ""), "q.txt:2:", "answer A is empty"},
      {"# c\nQ: One?\nA: a\nB: b\nC: c\nAnswer: A\n",
       "q.txt:2:", "the question starting here has no answer D"},
      {"Q: One?\nA: a\nB: b\nC: c\nD: d\nAnswer: A\nA: again\n",
       "q.txt:7:", "answer A given twice (first on line 2)"},
      {Block("Fine?") + "\nQ: Two?\nA: a\nB: b\nRight: C\n",
       "q.txt:11:", "expected \"Q:\", \"A:\" to \"D:\" or \"Answer:\""},
      {Block("Bad \xC3 byte"), "q.txt:1:", "question is not valid UTF-8"},
      {Block("Costs 5 \xE2\x82\xAC?"), "q.txt:1:", "code page 437 does not have"},
      {Block("Tab\there?"), "q.txt:1:", "control character"},
      {"# only comments\n\n", "q.txt:", "holds no questions"},
  };
  for (const Case& c : cases) {
    hwtest::TempDir d;
    d.Write("q.txt", c.source);
    // An earlier file stands in the way, so the test can tell a compile that leaves the target
    // alone from one that empties or removes it first.
    d.Write("ZQ.DAT", "the old file");
    const auto run = RunTool({"compile", "q.txt", "ZQ.DAT"});
    // Status 1 means the source has mistakes; usage and file errors give 2.
    EXPECT_EQ(run.exitCode, 1) << c.source;
    EXPECT_NE(run.err.find(c.where), std::string::npos) << c.source << "\n" << run.err;
    EXPECT_NE(run.err.find(c.what), std::string::npos) << c.source << "\n" << run.err;
    EXPECT_NE(run.err.find("ZQ.DAT not written"), std::string::npos) << run.err;
    EXPECT_EQ(d.Read("ZQ.DAT"), "the old file") << c.source;
  }
}

// True or false: C and D left out together make a question of two answers,
// stored with C and D blank, which check accepts while its answer is A or B.
TEST(Compile, QuestionsWithTwoAnswers) {
  hwtest::TempDir d;
  d.Write("q.txt", "Q: The Sun is a star.\nA: True\nB: False\nAnswer: A\n");
  ASSERT_EQ(RunTool({"compile", "q.txt", "ZQ.DAT"}).exitCode, 0);
  const auto records = Records(d.Read("ZQ.DAT"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].answers[1].substr(0, 6), "False ");
  // Answers left out are stored as the full 25 blanks of the field, not as a shorter record.
  EXPECT_EQ(records[0].answers[2], std::string(25, ' '));
  EXPECT_EQ(records[0].answers[3], std::string(25, ' '));
  EXPECT_EQ(RunTool({"check", "ZQ.DAT"}).exitCode, 0);

  d.Write("q.txt", "Q: The Sun is a star.\nA: True\nB: False\nAnswer: C\n");
  auto run = RunTool({"compile", "q.txt", "ZQ.DAT"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("q.txt:4: error: right answer C is not given"), std::string::npos)
      << run.err;
  // Compile refuses such a question, so the record is encoded directly to see that check finds the
  // fault on its own.
  d.Write("ZQ.DAT", zq::EncodeQuestion({"1", "Star?", {"True", "False", "", ""}, "C"}));
  run = RunTool({"check", "ZQ.DAT"});
  EXPECT_NE(run.out.find("right answer C is blank"), std::string::npos) << run.out;
}

// The number field holds three digits: question 1000 would be stored as "100".
TEST(Compile, AThousandthQuestionIsRefused) {
  hwtest::TempDir d;
  std::string source;
  for (int i = 1; i <= 999; ++i) source += Block("Question " + std::to_string(i) + "?") + "\n";
  d.Write("q.txt", source);
  ASSERT_EQ(RunTool({"compile", "q.txt", "ZQ.DAT"}).exitCode, 0);
  const auto records = Records(d.Read("ZQ.DAT"));
  ASSERT_EQ(records.size(), 999u);
  EXPECT_EQ(records.back().number, "999");

  d.Write("q.txt", source + Block("One too many?"));
  const auto run = RunTool({"compile", "q.txt", "ZQ.DAT"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("q.txt:6994: error: question 1000"), std::string::npos) << run.err;
  // The target still holds the 999 records of the first compile.
  EXPECT_EQ(Records(d.Read("ZQ.DAT")).size(), 999u);
}

// The round writes the question from column 2: 79 characters reach the last
// column, an 80th wraps onto the frame. Compile takes 79 without a word; check
// names an 80-character question in a file made some other way.
TEST(Compile, AQuestionFillsItsRowAtSeventyNineCharacters) {
  hwtest::TempDir d;
  // 78 letters and the question mark make 79, the longest question accepted.
  d.Write("q.txt", Block(std::string(78, 'w') + "?"));
  const auto run = RunTool({"compile", "q.txt", "ZQ.DAT"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(RunTool({"check", "ZQ.DAT"}).exitCode, 0);

  // One character more. Compile would refuse it, so the record is made with the encoder; the field
  // itself has room for all 80.
  d.Write("ZQ.DAT",
          zq::EncodeQuestion({"1", std::string(79, 'w') + "?", {"a", "b", "c", "d"}, "A"}));
  const auto check = RunTool({"check", "ZQ.DAT"});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.out.find("record 1 (question \"1  \"): question text is 80 characters long, "
                           "at most 79 fit: the question wraps onto the screen's frame"),
            std::string::npos)
      << check.out;
}

// A question pasted in twice, or two equal answers: written, but worth a word.
TEST(Compile, RepeatsArePointedOut) {
  hwtest::TempDir d;
  d.Write("q.txt", Block("Red planet?") + "\n" + Block("Blue planet?", "B", "Mars") + "\n" +
                       Block("RED planet?"));
  const auto run = RunTool({"compile", "q.txt", "ZQ.DAT"});
  EXPECT_EQ(run.exitCode, 0);
  // The whole error output is compared, so the order of the warnings counts and a further one
  // would fail the test.
  EXPECT_EQ(run.err,
            "q.txt:10: warning: answer B is the same as answer A\n"
            "q.txt:15: warning: the same question as on line 1\n");
}

TEST(Compile, UsageAndFileErrorsExitWithTwo) {
  hwtest::TempDir d;
  d.Write("q.txt", Block("Fine?"));
  struct Case {
    std::vector<std::string> args;
    std::string what;
  };
  // The rows share one folder, and the bare "check" row expects no ZQ.DAT in it, so no row may
  // write one. "--attr" shows that a shortened option is not accepted, and "./Q.TXT" that another
  // spelling of the source's name, in path and case, still counts as the source.
  const std::vector<Case> cases = {
      {{}, "no command given"},
      {{"compile", "q.txt"}, "usage: zqtool compile SOURCE ZQ.DAT"},
      {{"compile", "q.txt", "--force", "ZQ.DAT"}, "usage: zqtool compile SOURCE ZQ.DAT"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"check"}, "zqtool: ZQ.DAT: no such file"},
      {{"check", "--quiet", "ZQ.DAT"}, "usage: zqtool check [ZQ.DAT]"},
      {{"players", "a", "b"}, "usage: zqtool players PLAYERS.DAT"},
      {{"dropdump"}, "usage: zqtool dropdump FILE"},
      {{"dropdump", "-v"}, "usage: zqtool dropdump FILE"},
      {{"screendump", "q.txt", "--attr"}, "usage: zqtool screendump FILE [--attrs]"},
      {{"compile", "missing.txt", "ZQ.DAT"}, "missing.txt: no such file"},
      {{"compile", "q.txt", "no/such/dir/ZQ.DAT"}, "no/such/dir/ZQ.DAT: no such folder"},
      {{"compile", "q.txt", "."}, "zqtool: .: is a folder"},
      {{"compile", ".", "ZQ.DAT"}, "zqtool: .: is a folder"},
      {{"check", "."}, "zqtool: .: is a folder"},
      {{"check", "q.txt"}, "q.txt is a question source, not a question file; compile it first"},
      {{"players", "nowhere/PLAYERS.DAT"}, "no such folder"},
      {{"compile", "q.txt", "./Q.TXT"}, "would overwrite its own source"},
  };
  for (const Case& c : cases) {
    const auto run = RunTool(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.what;
    EXPECT_NE(run.err.find(c.what), std::string::npos) << run.err;
  }
  // After all the rows, including the one that names the source as its own target, the source is
  // unchanged.
  EXPECT_EQ(d.Read("q.txt"), Block("Fine?"));
  const auto help = RunTool({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Answer: B"), std::string::npos);
}

// Each command's own help, wherever --help stands among its arguments; nothing
// is done then.
TEST(Compile, EveryCommandHasItsOwnHelp) {
  hwtest::TempDir d;
  d.Write("q.txt", Block("Fine?"));
  struct Case {
    std::vector<std::string> args;
    std::string usage;
  };
  // The second row is a complete, valid compile apart from its last argument, which is why the
  // missing ZQ.DAT at the end of the test proves that help comes before any work.
  const std::vector<Case> cases = {
      {{"compile", "--help"}, "usage: zqtool compile SOURCE ZQ.DAT\n"},
      {{"compile", "q.txt", "ZQ.DAT", "-h"}, "usage: zqtool compile SOURCE ZQ.DAT\n"},
      {{"check", "--help"}, "usage: zqtool check [ZQ.DAT]\n"},
      {{"help", "players"}, "usage: zqtool players PLAYERS.DAT\n"},
      {{"dropdump", "--help"}, "usage: zqtool dropdump FILE\n"},
      {{"screendump", "--help"}, "usage: zqtool screendump FILE [--attrs]\n"},
  };
  for (const Case& c : cases) {
    const auto run = RunTool(c.args);
    EXPECT_EQ(run.exitCode, 0) << c.usage << run.err;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the usage line.
    EXPECT_EQ(run.out.rfind(c.usage, 0), 0u) << run.out;
    EXPECT_NE(run.out.find("Exit status"), std::string::npos) << run.out;
  }
  EXPECT_NE(RunTool({"compile", "--help"}).out.find("Answer: B"), std::string::npos);
  EXPECT_NE(RunTool({"dropdump", "--help"}).out.find("%PCBNODE%"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(d.File("ZQ.DAT")));
}

// The help is read in an 80-column terminal: no line of it wraps there.
TEST(Compile, EveryHelpFitsEightyColumns) {
  std::vector<std::vector<std::string>> helps = {{"--help"}};
  for (const char* command : {"compile", "check", "import", "players", "packs", "dropdump",
                              "screendump", "monitor", "web", "league"}) {
    helps.push_back({"help", command});
  }
  for (const auto& args : helps) {
    const auto run = RunTool(args);
    ASSERT_EQ(run.exitCode, 0) << args.back() << run.err;
    size_t from = 0;
    while (from < run.out.size()) {
      // A last line without a line end gives npos, which the minimum turns into the end of the
      // text. The next start is then past the end and the loop stops.
      const size_t end = std::min(run.out.find('\n', from), run.out.size());
      // The length is in bytes, which equals columns as long as the help is plain ASCII; a
      // multi-byte character would count as more than one.
      EXPECT_LE(end - from, 80u) << args.back() << ": " << run.out.substr(from, end - from);
      from = end + 1;
    }
  }
}

// Counts read right for one as for many.
TEST(Compile, OneOfAThingIsSingular) {
  hwtest::TempDir d;
  d.Write("q.txt", Block("Fine?"));
  const auto run = RunTool({"compile", "q.txt", "ZQ.DAT"});
  EXPECT_EQ(run.out, "wrote 1 question to ZQ.DAT\n");
  EXPECT_EQ(RunTool({"check", "ZQ.DAT"}).out, "ZQ.DAT: 1 record, no faults found\n");
  // One stray byte after the record is a fault but not a second record, so both counts stay at
  // one.
  d.Write("ZQ.DAT", d.Read("ZQ.DAT") + "x");
  EXPECT_NE(RunTool({"check", "ZQ.DAT"}).out.find("ZQ.DAT: 1 record, 1 fault found\n"),
            std::string::npos);
}

}  // namespace
