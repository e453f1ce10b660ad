// zqtool import: CSV and trivia-database JSON into the question source, every
// refusal and warning at its line or entry, and a result that compiles clean.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "run_tool.hpp"
#include "support/temp_dir.hpp"

namespace {

using tooltest::RunTool;

bool Has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

// Compiles the imported source to ZQ.DAT in the test's folder and checks the result, overwriting
// any ZQ.DAT there. The error output must be empty, which is stricter than the exit status: a
// repeated question only draws a warning and exit 0, so this also shows that import kept repeats
// out.
void ExpectCompilesAndChecksClean(const std::string& source) {
  const auto compiled = RunTool({"compile", source, "ZQ.DAT"});
  EXPECT_EQ(compiled.exitCode, 0) << compiled.err;
  EXPECT_EQ(compiled.err, "");
  const auto check = RunTool({"check", "ZQ.DAT"});
  EXPECT_EQ(check.exitCode, 0) << check.out;
}

const std::string kExisting =
    "# my board's questions\r\n\r\n"
    "Q: Which planet is known as the red planet?\r\nA: Venus\r\nB: Mars\r\nC: Jupiter\r\n"
    "D: Saturn\r\nAnswer: B\r\n";

// A spreadsheet's export: CR LF, quoted fields with commas, doubled quotes and a
// line end, a two-answer row, a long field, a repeat of the source and one of
// the file, typographic quotes and a letter the PC set lacks.
TEST(Import, CsvIsAppendedToTheSourceWithEachProblemAtItsLine) {
  hwtest::TempDir d;
  d.Write("questions.txt", kExisting);
  d.Write("set.csv",
          "Question,A,B,C,D,Answer\r\n"                                      // 1
          "\"Which is larger, 2 or 3?\",2,3,Equal,Neither,B\r\n"             // 2
          "\"The word \"\"CPU\"\" has\r\nhow many letters?\",2,3,4,5,3\r\n"  // 3-4
          "Water boils at 100 C at sea level.,True,False,,,a\r\n"            // 5
          "\"" +
              std::string(81, 'x') +
              "\",a,b,c,d,A\r\n"                                        // 6
              "WHICH planet is known as the red planet?,a,b,c,d,A\r\n"  // 7
              "\xE2\x80\x9CPiano\xE2\x80\x9D is short for? (\xC5\x81)," +
              "pianoforte,piano,pianissimo,pianola,a\r\n"   // 8
              "\"Which is larger, 2 or 3?\",2,3,4,5,B\r\n"  // 9
              "Bad answer?,a,b,c,d,E\r\n");                 // 10
  const auto run = RunTool({"import", "set.csv", "questions.txt"});
  // Status 1 although four questions went in: refused rows make the run fail without holding back
  // the good ones.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // The source already has one question, so the four new ones are 2 to 5.
  EXPECT_TRUE(Has(run.out, "imported 4 questions into questions.txt as questions 2 to 5"))
      << run.out;
  for (const char* problem : {
           "set.csv: line 6: error: question is 81 characters long, at most 79 fit",
           "set.csv: line 7: warning: the same question as line 3 of the source; not imported",
           "set.csv: line 8: warning: question: characters code page 437 lacks: \xE2\x80\x9C as "
           "\", "
           "\xE2\x80\x9D as \", \xC5\x81 as L",
           "set.csv: line 9: warning: the same question as line 2; not imported",
           "set.csv: line 10: error: the answer \"E\" is not one of A to D",
       }) {
    EXPECT_TRUE(Has(run.err, problem)) << problem << "\n" << run.err;
  }
  const std::string source = d.Read("questions.txt");
  // The old text must be the exact beginning of the new one, byte for byte; new questions only go
  // after it.
  EXPECT_EQ(source.rfind(kExisting, 0), 0u) << "the existing source is kept as it was";
  EXPECT_TRUE(Has(source,
                  "# Imported from set.csv\r\n\r\nQ: Which is larger, 2 or 3?\r\nA: 2\r\nB: 3\r\n"
                  "C: Equal\r\nD: Neither\r\nAnswer: B\r\n"))
      << source;
  // The line end inside the quoted field becomes one blank, and the doubled quotes single ones.
  // The row's answer is "3", which is no letter but matches the text of B.
  EXPECT_TRUE(Has(source,
                  "Q: The word \"CPU\" has how many letters?\r\nA: 2\r\nB: 3\r\nC: 4\r\n"
                  "D: 5\r\nAnswer: B\r\n"))
      << "an answer given as its text";
  // The empty C and D fields are left out of the block instead of being written as empty answers,
  // which compile would refuse.
  EXPECT_TRUE(Has(source,
                  "Q: Water boils at 100 C at sea level.\r\nA: True\r\nB: False\r\n"
                  "Answer: A\r\n"));
  EXPECT_TRUE(Has(source, "Q: \"Piano\" is short for? (L)\r\n"));
  ExpectCompilesAndChecksClean("questions.txt");
}

// Six entries, each with its own fate. 1 to 3 are good and use named, decimal and hexadecimal
// entities; 4 has a right answer of 40 characters where 25 fit; 5 repeats entry 1 in other case; 6
// has two wrong answers, neither the one of a true-or-false question nor the three of a multiple
// choice.
std::string JsonSet() {
  return R"({"response_code":0,"results":[
 {"type":"multiple","difficulty":"easy","category":"Science &amp; Nature",
  "question":"What is the chemical symbol for &quot;gold&quot;?",
  "correct_answer":"Au","incorrect_answers":["Ag","Gd","Go"]},
 {"type":"boolean","difficulty":"easy","category":"Science &amp; Nature",
  "question":"The Moon&#039;s gravity causes the tides.",
  "correct_answer":"True","incorrect_answers":["False"]},
 {"type":"multiple","difficulty":"medium","category":"Art",
  "question":"Who painted &ldquo;Guernica&rdquo;? &#x263A;",
  "correct_answer":"Pablo Picasso","incorrect_answers":["Salvador Dal&iacute;","Joan Mir&oacute;","Henri Matisse"]},
 {"type":"multiple","difficulty":"hard","category":"Art",
  "question":"Which movement?","correct_answer":"A name far too long for the answer field",
  "incorrect_answers":["Cubism","Dada","Fauvism"]},
 {"type":"boolean","difficulty":"easy","category":"Art",
  "question":"What is the chemical symbol for &quot;GOLD&quot;?",
  "correct_answer":"False","incorrect_answers":["True"]},
 {"type":"multiple","category":"Art","question":"Two wrong only?",
  "correct_answer":"x","incorrect_answers":["y","z"]}
]})";
}

TEST(Import, TriviaDatabaseJsonWithEntitiesAndASeededOrder) {
  hwtest::TempDir d;
  d.Write("set.json", JsonSet());
  const auto run = RunTool({"import", "set.json", "new.txt"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Has(run.out, "imported 3 questions into new.txt as questions 1 to 3")) << run.out;
  for (const char* problem : {
           "set.json: entry 3: warning: question: characters code page 437 lacks: "
           "\xE2\x80\x9C as \", \xE2\x80\x9D as \", \xE2\x98\xBA as ?",
           "characters long, at most 25 fit; not imported",
           "set.json: entry 5: warning: the same question as entry 1; not imported",
           "set.json: entry 6: error: has 2 incorrect answers",
       }) {
    EXPECT_TRUE(Has(run.err, problem)) << problem << "\n" << run.err;
  }
  const std::string source = d.Read("new.txt");
  // The category becomes a comment above its questions, with its entity decoded. This source is
  // new, and its lines end in a plain LF.
  EXPECT_TRUE(Has(source, "# Science & Nature\n\nQ: What is the chemical symbol for \"gold\"?\n"))
      << source;
  EXPECT_TRUE(Has(source,
                  "Q: The Moon's gravity causes the tides.\nA: True\nB: False\n"
                  "Answer: A\n"));
  // The first question mark is the question's own; the second replaces the smiling face, which has
  // no likeness in the character set.
  EXPECT_TRUE(Has(source, "# Art\n\nQ: Who painted \"Guernica\"? ?\n"));
  EXPECT_TRUE(Has(source, "Salvador Dal\xC3\xAD\n")) << "in code page 437, so kept";
  ExpectCompilesAndChecksClean("new.txt");

  // The same seed gives the same source; another seed may place answers elsewhere.
  RunTool({"import", "set.json", "again.txt"});
  // No seed is given in either run, so the default has to be a fixed one, not taken from the
  // clock.
  EXPECT_EQ(d.Read("again.txt"), source);
  // A different seed may by chance give the same order, so seeds 2 to 9 are tried until one moves
  // an answer.
  bool moved = false;
  for (int seed = 2; seed < 10 && !moved; ++seed) {
    RunTool({"import", "set.json", "other.txt", "--seed", std::to_string(seed)});
    moved = d.Read("other.txt") != source;
    // Import appends to a source that exists, so the file must go before the next seed; otherwise
    // its questions would count as repeats.
    std::remove(d.File("other.txt").c_str());
  }
  EXPECT_TRUE(moved);
}

// The numbering follows the source, and stops at the file's 999.
TEST(Import, NumbersFollowTheSourceUpToTheLimit) {
  hwtest::TempDir d;
  std::string source;
  // 997 questions leave room for exactly two of the four in the CSV.
  for (int i = 1; i <= 997; ++i) {
    source += "Q: Question " + std::to_string(i) + "?\nA: a\nB: b\nC: c\nD: d\nAnswer: A\n\n";
  }
  d.Write("q.txt", source);
  d.Write("set.csv",
          "question,a,b,c,d,answer\nOne?,a,b,c,d,A\nTwo?,a,b,c,d,B\nThree?,a,b,c,d,C\n"
          "Four?,a,b,c,d,D\n");
  const auto run = RunTool({"import", "set.csv", "q.txt"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Has(run.out, "imported 2 questions into q.txt as questions 998 to 999")) << run.out;
  EXPECT_TRUE(Has(run.err,
                  "set.csv: line 4: error: 2 questions from here on not imported: the "
                  "question file holds at most 999"))
      << run.err;
  ExpectCompilesAndChecksClean("q.txt");
}

TEST(Import, WhatIsNeverWrittenAndUsageErrors) {
  hwtest::TempDir d;
  d.Write("set.csv", "question,a,b,c,d,answer\nOne?,a,b,c,d,A\n");
  d.Write("ZQ.DAT", "records");
  d.Write("broken.txt", "Q: no answers\n");
  struct Case {
    std::vector<std::string> args;
    std::string what;
  };
  // The CSV is valid, so the first two rows fail because of the target: one is named like a
  // compiled file, the other is a source that does not parse. Each row must end with status 2,
  // unlike the 1 given for refused questions.
  const std::vector<Case> cases = {
      {{"import", "set.csv", "ZQ.DAT"}, "ZQ.DAT looks like a question file"},
      {{"import", "set.csv", "broken.txt"}, "broken.txt:1: the question starting here has no"},
      {{"import", "set.csv"}, "usage: zqtool import FILE SOURCE|--pack NAME [--seed N]"},
      {{"import", "set.csv", "q.txt", "--seed", "x"}, "usage: zqtool import"},
      {{"import", "missing.csv", "q.txt"}, "missing.csv: no such file"},
  };
  for (const Case& c : cases) {
    const auto run = RunTool(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.what;
    EXPECT_TRUE(Has(run.err, c.what)) << run.err;
  }
  // Neither target was touched, not even the broken source that import could have appended to.
  EXPECT_EQ(d.Read("ZQ.DAT"), "records");
  EXPECT_EQ(d.Read("broken.txt"), "Q: no answers\n");

  // Files refused as a whole: a CSV header without the expected columns, JSON that breaks off,
  // JSON without "results", and a number too large for a double.
  const std::vector<std::pair<std::string, std::string>> badFiles = {
      {"a.csv", "q,a,b\nx,y,z\n"},
      {"b.json", "{\"results\": [ {\"question\": \"x\" "},
      {"c.json", "{\"questions\": []}"},
      {"d.json", "{\"response_code\": 1e999, \"results\": []}"},
  };
  for (const auto& [name, contents] : badFiles) {
    d.Write(name, contents);
    const auto run = RunTool({"import", name, "q.txt"});
    EXPECT_EQ(run.exitCode, 2) << name << run.err;
    // The folder is shared with the rows above, so this also holds only if none of them, such as
    // the one with the bad seed, created q.txt.
    EXPECT_FALSE(std::filesystem::exists(d.File("q.txt"))) << name;
  }
}

}  // namespace
