/*
 * Checks how the game finds a question in its file by the number stored in each record, not by the
 * record's position. Each test writes a small file into a temporary directory, sets the current
 * number in the fixture's state, then calls the advance or load function and looks at the fields
 * it filled.
 */
#include "game/question_file.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "game/question_record.hpp"
#include "support/temp_dir.hpp"

namespace {

// A question file of records given by their number fields; each record's text
// is "Q<position in the file>" so the test sees which record was loaded.
std::string QuestionFile(const std::vector<std::string>& numbers) {
  std::string bytes;
  for (size_t i = 0; i < numbers.size(); ++i) {
    bytes +=
        zq::EncodeQuestion({numbers[i], "Q" + std::to_string(i + 1), {"a", "b", "c", "d"}, "A"});
  }
  return bytes;
}

struct QuestionFileTest : ::testing::Test {
  hwtest::TempDir dir;
  zq::TriviaState trivia = [] {
    zq::TriviaState t;
    // A bare name, so it reaches the file written through `dir` only while the temporary directory
    // is the working directory.
    t.questionFilePath = "ZQ.DAT";
    return t;
  }();
  std::string Loaded() const {
    // Cuts the blank padding off the loaded text; "Q2" followed by blanks gives "Q2".
    return trivia.questionText.substr(0, trivia.questionText.find(' '));
  }
};

TEST_F(QuestionFileTest, AdvanceFollowsTheNumbers) {
  struct Case {
    const char* what;
    std::vector<std::string> numbers;
    std::string partialTail;  // bytes after the whole records
    std::string start;
    std::vector<std::string> loaded;  // record texts after each advance
  };
  const Case cases[] = {
      {"physical order does not matter", {"3", "1", "2"}, "", "1", {"Q3", "Q1", "Q2", "Q3"}},
      {"the first of two equal numbers", {"1", "2", "2"}, "", "1", {"Q2", "Q1", "Q2"}},
      {"07 never matches 7", {"1", "2", "3", "4", "5", "6", "07"}, "", "6", {"Q1"}},
      {"a gap returns to 1", {"1", "2", "4"}, "", "2", {"Q1", "Q2", "Q1"}},
      {"after 999 comes 1", {"998", "999", "1"}, "", "998", {"Q2", "Q3"}},
      {"blanks around the field", {" 1 ", "2"}, "", "2", {"Q1"}},
      {"a partial last record is ignored",
       {"1", "2"},
       std::string("3  ") + std::string(97, 'x'),
       "2",
       {"Q1"}},
  };
  for (const Case& c : cases) {
    dir.Write("ZQ.DAT", QuestionFile(c.numbers) + c.partialTail);
    trivia.questionNumberText = c.start;
    for (const std::string& want : c.loaded) {
      ASSERT_TRUE(zq::AdvanceQuestion(trivia)) << c.what;
      EXPECT_EQ(Loaded(), want) << c.what;
    }
  }
}

TEST_F(QuestionFileTest, AdvanceSetsTheNumberWithALeadingBlank) {
  dir.Write("ZQ.DAT", QuestionFile({"1", "2", "12"}));
  trivia.questionNumberText = "11";
  ASSERT_TRUE(zq::AdvanceQuestion(trivia));
  EXPECT_EQ(trivia.questionNumberText, " 12");
  EXPECT_EQ(trivia.questionNumberField, "12 ");
  ASSERT_TRUE(zq::AdvanceQuestion(trivia));
  EXPECT_EQ(trivia.questionNumberText, " 1");
}

TEST_F(QuestionFileTest, AdvanceGivesUpWithoutAQuestionOne) {
  for (const auto& file : {std::string(), QuestionFile({"2", "3"}), std::string(100, 'x')}) {
    dir.Write("ZQ.DAT", file);
    trivia.questionNumberText = "3";
    trivia.questionText = "kept";
    EXPECT_FALSE(zq::AdvanceQuestion(trivia));
    // Giving up leaves "1" without the leading blank that a successful advance puts there.
    EXPECT_EQ(trivia.questionNumberText, "1");
    EXPECT_EQ(trivia.questionText, "kept");
  }
  std::remove("ZQ.DAT");
  EXPECT_FALSE(zq::HasQuestions(trivia));  // a missing file holds no question
}

TEST_F(QuestionFileTest, LoadCurrentMatchesTrimmedAndKeepsFieldsWhenNoMatch) {
  dir.Write("ZQ.DAT", QuestionFile({"5", "7", "7"}));
  trivia.questionNumberText = "7  ";  // as stored in the player record
  ASSERT_TRUE(zq::LoadCurrentQuestion(trivia));
  EXPECT_EQ(Loaded(), "Q2");
  EXPECT_EQ(trivia.answerTexts[3], "d" + std::string(24, ' '));
  EXPECT_EQ(trivia.rightAnswer, "A");

  trivia.questionNumberText = "8";
  // With no record 8, the text and number field of the earlier load stay, so they no longer agree
  // with questionNumberText.
  EXPECT_FALSE(zq::LoadCurrentQuestion(trivia));
  EXPECT_EQ(Loaded(), "Q2");
  EXPECT_EQ(trivia.questionNumberField, "7  ");
}

}  // namespace
