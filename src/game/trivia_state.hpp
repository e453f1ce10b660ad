#pragma once
// The game's own state, one instance for the call.
#include <array>
#include <cstdint>
#include <string>

namespace zq {

// The player file as a new player's round found it: the save looks for the
// name again only in the records added since, while the file is the same one
// and no shorter.
struct PlayerFileMark {
  bool newPlayer = false;
  uint64_t device = 0, inode = 0;
  uint32_t records = 0;
};

struct TriviaState {
  std::string questionFilePath;     // "ZQ.DAT", or the pack chosen
  std::string playerFilePath;       // "PLAYERS.DAT"
  std::string ansiBulletinTarget;   // SYSOP.CFG line 1
  std::string plainBulletinTarget;  // SYSOP.CFG line 2
  std::string questionNumberText;   // current question number as text
  // The current question as stored.
  std::string questionNumberField;         // 3 characters
  std::string questionText;                // 80
  std::array<std::string, 4> answerTexts;  // 25 each
  std::string rightAnswer;                 // 1
  std::string scoreText;                   // cumulative score; empty until a round starts
  // The caller's player record.
  std::string playerName;
  uint32_t playerRecordNumber = 0;  // 32 bits: a board may hold millions of players
  int32_t loadedScore = 0;          // the score at load: a save adds only what was won since
  PlayerFileMark playerFileAtLoad;
  std::array<std::string, 4> reservedFields;
  // The record's own place while a pack other than ZQ.DAT is played.
  std::string recordQuestionText;
  int32_t streak = 0;  // right answers in a row in this call
  // This round so far, for the league's ledger: counted here, not from the
  // score, which stops at its limit.
  int32_t roundPoints = 0;
  int32_t roundAnswered = 0;
};

}  // namespace zq
