/*
 * Pins the fixed-width text layout of question and player records: each test encodes a record,
 * compares it with literal slices and decodes it again. Decoded fields keep their blank padding,
 * so they differ from the short strings first put in, while encoding a decoded question gives the
 * same bytes back.
 */
#include <gtest/gtest.h>

#include "game/player_record.hpp"
#include "game/question_record.hpp"

namespace {

TEST(QuestionRecord, FieldsAtTheirOffsets) {
  zq::QuestionRecord q{"12", "What?", {"Alpha", "Beta", "Gamma", std::string(30, 'd')}, "b"};
  const std::string rec = zq::EncodeQuestion(q);
  // 3 for the number, 80 for the question, four answers of 25 and 1 for the letter: 184.
  ASSERT_EQ(rec.size(), 184u);
  EXPECT_EQ(rec.substr(0, 3), "12 ");
  EXPECT_EQ(rec.substr(3, 80), "What?" + std::string(75, ' '));
  EXPECT_EQ(rec.substr(83, 25), "Alpha" + std::string(20, ' '));
  EXPECT_EQ(rec.substr(133, 25), "Gamma" + std::string(20, ' '));
  EXPECT_EQ(rec.substr(158, 25), std::string(25, 'd'));  // cut to the field
  EXPECT_EQ(rec[183], 'b');

  const zq::QuestionRecord back = zq::DecodeQuestion(rec);
  EXPECT_EQ(back.number, "12 ");
  EXPECT_EQ(back.answers[1], "Beta" + std::string(21, ' '));
  EXPECT_EQ(back.rightAnswer, "b");
  EXPECT_EQ(zq::EncodeQuestion(back), rec);
}

TEST(PlayerRecord, FieldsAtTheirOffsets) {
  zq::PlayerRecord p{std::string(35, 'N'), "7", {"1", "1", "1", "1234"}, "120", "03-21-2026"};
  const std::string rec = zq::EncodePlayer(p);
  // The 35-letter name is cut to 30 and "1234" to "123"; the score is padded to 9.
  EXPECT_EQ(rec, std::string(30, 'N') + "7  1  1  1  123" + "120      " + "03-21-2026");
  const zq::PlayerRecord back = zq::DecodePlayer(rec);
  EXPECT_EQ(back.questionNumber, "7  ");
  EXPECT_EQ(back.reserved[3], "123");
  EXPECT_EQ(back.score, "120      ");
  EXPECT_EQ(back.date, "03-21-2026");
  // A short input reads as blank-padded.
  EXPECT_EQ(zq::DecodePlayer("Ann").name, "Ann" + std::string(27, ' '));
}

}  // namespace
