#pragma once
// The game's own state, one instance for the call.
#include <array>
#include <cstdint>
#include <string>

namespace zq {

struct TriviaState {
  std::string questionFilePath;     // "ZQ.DAT"
  std::string playerFilePath;       // "PLAYERS.DAT"
  std::string ansiBulletinTarget;   // SYSOP.CFG line 1
  std::string plainBulletinTarget;  // SYSOP.CFG line 2
  std::string questionNumberText;   // current question number as text
  // The current question as stored.
  std::string questionNumberField;  // 3 characters
  std::string questionText;         // 80
  std::array<std::string, 4> answerTexts;  // 25 each
  std::string rightAnswer;          // 1
  std::string scoreText;            // cumulative score; empty until a round starts
  // The caller's player record.
  std::string playerName;
  uint32_t playerRecordNumber = 0;  // 32 bits: a board may hold millions of players
  int32_t loadedScore = 0;          // the score at load: a save adds only what was won since
  std::array<std::string, 4> reservedFields;
  // This round so far, for the league's ledger: counted here, not from the
  // score, which stops at its limit.
  int32_t roundPoints = 0;
  int32_t roundAnswered = 0;
};

}  // namespace zq
