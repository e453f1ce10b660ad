/*
 * Decides which question comes next and where its answers stand, by number or in an order computed
 * from a seed. In shuffled mode questionNumberText holds a position in the player's sequence and
 * becomes a question number only while the record is loaded. The sequence is not stored but worked
 * out again at each load, so a change to the seed text or the shuffle gives saved places another
 * meaning.
 */
#include "game/question_order.hpp"

#include <array>
#include <random>
#include <set>

#include "game/question_file.hpp"
#include "game/question_record.hpp"
#include "game/side_file.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"

namespace zq {

namespace {

// The numbers asked in order: 1, 2, 3 ... up to the first gap (a question after
// a gap is never reached, in order or shuffled).
int32_t AskedCount(const TriviaState& trivia) {
  if (!HasQuestions(trivia)) return 0;
  const hw::RecordFile file(trivia.questionFilePath, question_layout::kRecordSize,
                            hw::RecordFile::Mode::kRead);
  // Numbers are compared as trimmed text and duplicates count once: records 1, 2, 2 and 4 give 2.
  std::set<std::string> numbers;
  for (uint32_t n = 1; n <= file.Count(); ++n) {
    numbers.insert(hw::Trim(DecodeQuestion(file.Read(n)).number));
  }
  int32_t count = 0;
  while (numbers.count(hw::PlainNumber(count + 1))) ++count;
  return count;
}

// The shuffled sequence of a player for this month and pack.
std::vector<size_t> PlayerSequence(const TriviaState& trivia, const AskOrder& order,
                                   int32_t count) {
  // The month comes from the time in order, not from the clock, so a caller playing past midnight
  // at a month's end keeps one sequence as long as the same order is passed.
  const std::string month = hw::PlainNumber(order.now.year) + "-" + hw::TwoDigits(order.now.month);
  return SeededOrder(static_cast<size_t>(count),
                     SeedOf(PlayerKey(order.userName) + "|" + month + "|" +
                            hw::Upper(hw::Trim(trivia.questionFilePath))));
}

// Loads the question at a position of the player's sequence, keeping the
// position as the place.
bool LoadAtPosition(TriviaState& trivia, const AskOrder& order, int32_t position) {
  const int32_t count = AskedCount(trivia);
  if (count == 0) return false;
  if (position < 1 || position > count) position = 1;
  const size_t index = PlayerSequence(trivia, order, count)[static_cast<size_t>(position - 1)];
  // If position 2 of the sequence holds index 4, the text is "5" for the load and "2" again
  // afterwards, whether or not the record was found.
  trivia.questionNumberText = hw::PlainNumber(static_cast<int64_t>(index) + 1);
  const bool found = LoadCurrentQuestion(trivia);
  trivia.questionNumberText = hw::PlainNumber(position);
  return found;
}

// A failed load leaves the earlier question in place, its answers perhaps already shuffled;
// shuffling them again would move them once more.
void Finish(TriviaState& trivia, const AskOrder& order, bool loaded) {
  if (loaded && order.options.shuffleAnswers) ShuffleAnswers(trivia, order.userName);
}

}  // namespace

uint64_t SeedOf(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  // Read as unsigned: a signed char above 127 would be sign-extended and change the hash.
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::vector<size_t> SeededOrder(size_t count, uint64_t seed) {
  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = i;
  std::mt19937_64 rng(seed);
  // The standard fixes the output of mt19937_64 but not that of std::shuffle or the distributions,
  // so the plain remainder keeps an order the same across libraries.
  for (size_t i = count; i > 1; --i) std::swap(order[i - 1], order[rng() % i]);
  return order;
}

bool LoadPlaceQuestion(TriviaState& trivia, const AskOrder& order) {
  const bool loaded =
      order.options.shuffleQuestions
          ? LoadAtPosition(trivia, order, hw::TextToInt16Clamped(trivia.questionNumberText))
          : LoadCurrentQuestion(trivia);
  Finish(trivia, order, loaded);
  return loaded;
}

bool AdvancePlace(TriviaState& trivia, const AskOrder& order) {
  if (!order.options.shuffleQuestions) {
    const bool loaded = AdvanceQuestion(trivia);
    Finish(trivia, order, loaded);
    return loaded;
  }
  const int32_t next = int32_t{hw::TextToInt16Clamped(trivia.questionNumberText)} + 1;
  const bool loaded = LoadAtPosition(trivia, order, next > AskedCount(trivia) ? 1 : next);
  // The next round then starts at the first position, as AdvanceQuestion leaves it in number
  // order.
  if (!loaded) trivia.questionNumberText = "1";
  Finish(trivia, order, loaded);
  return loaded;
}

void ShuffleAnswers(TriviaState& trivia, const std::string& userName) {
  // Blank answers keep their places, so a question with three answers shows no gap that was not
  // there before.
  std::vector<size_t> filled;
  for (size_t i = 0; i < trivia.answerTexts.size(); ++i) {
    if (!hw::Trim(trivia.answerTexts[i]).empty()) filled.push_back(i);
  }
  const std::vector<size_t> order = SeededOrder(
      filled.size(),
      SeedOf(PlayerKey(userName) + "|" + hw::Upper(hw::Trim(trivia.questionFilePath)) + "|" +
             hw::Trim(trivia.questionNumberField) + "|" + hw::Trim(trivia.questionText)));
  const std::string right = hw::Upper(hw::Trim(trivia.rightAnswer));
  const size_t rightIndex = right.size() == 1 && right[0] >= 'A' && right[0] <= 'D'
                                ? static_cast<size_t>(right[0] - 'A')
                                : trivia.answerTexts.size();
  std::array<std::string, 4> answers = trivia.answerTexts;
  for (size_t k = 0; k < filled.size(); ++k) {
    // The answer at place filled[order[k]] moves to place filled[k].
    answers[filled[k]] = trivia.answerTexts[filled[order[k]]];
    // With A, B and D filled and order 2, 0, 1, the answer at D moves to A; if D was right, the
    // letter becomes "A". rightIndex was taken before the loop, so this change cannot match a
    // second time.
    if (filled[order[k]] == rightIndex) trivia.rightAnswer = std::string(1, char('A' + filled[k]));
  }
  trivia.answerTexts = answers;
}

}  // namespace zq
