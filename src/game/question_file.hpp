#pragma once
// The question file ZQ.DAT: questions asked in the order of their numbers,
// starting again at 1 after the last.
#include "game/trivia_state.hpp"

namespace zq {

// Loads the record whose number equals questionNumberText (both trimmed and
// upper-cased; the first match wins). No match leaves the question fields as they
// were. Returns whether a record matched.
bool LoadCurrentQuestion(TriviaState& trivia);
// Moves questionNumberText to the next number that has a record, back to 1 after
// the highest, and loads that record. Returns false when the file holds no
// record or no question 1 to start again from, leaving questionNumberText "1":
// the question the next round should start at once the sysop has mended the file.
bool AdvanceQuestion(TriviaState& trivia);
// Whether the question file holds any whole record.
bool HasQuestions(const TriviaState& trivia);

}  // namespace zq
