#pragma once
// ZQOPTS.CFG: the sysop's optional rules for the game, beside SYSOP.CFG. Without
// the file every option is off and the game plays as it always has: ZQ.DAT
// alone, in order, no limits, 120 seconds per answer.
//
// "key = value" lines; blank lines and lines starting with # or ; are skipped;
// keys in any case. "pack = FILE" starts a question pack; "title", "level" and
// "source" after it describe that pack.
#include <cstdint>
#include <string>
#include <vector>

namespace zq {

inline constexpr const char* kOptionsFileName = "ZQOPTS.CFG";
inline constexpr const char* kDefaultPackFile = "ZQ.DAT";
inline constexpr int32_t kDefaultAnswerSeconds = 120;
// One key per pack in the list the caller chooses from.
inline constexpr size_t kMaxPacks = 9;

struct QuestionPack {
  std::string file;      // a file name of the current folder, upper-cased
  std::string title;     // what the list shows; the file name when not given
  int32_t minLevel = 0;  // the lowest security level that sees the pack
  std::string source;    // the question source zqtool imports into; may be empty
};

struct GameOptions {
  std::vector<QuestionPack> packs;  // empty: ZQ.DAT alone, no list
  bool shuffleQuestions = false;    // per player and month
  bool shuffleAnswers = false;      // per player and question
  int32_t questionsPerDay = 0;      // 0: no limit
  int32_t roundsPerDay = 0;         // 0: no limit
  int32_t answerSeconds = kDefaultAnswerSeconds;
  bool showRightAnswer = false;
  bool showStreak = false;
};

// Options from the lines of a file named fileName (for messages). An unknown
// key, a line without "=" or a bad value is RuntimeError 2 or 5 whose detail
// names the file and the line.
GameOptions ParseGameOptions(const std::vector<std::string>& lines, const std::string& fileName);
// ZQOPTS.CFG of the current folder; all options off when it is missing.
GameOptions ReadGameOptions();
// The packs a caller may choose from: those at or below the level (level 0
// for every caller); with no pack configured, ZQ.DAT alone.
std::vector<QuestionPack> PacksFor(const GameOptions& options, int32_t securityLevel);
// Every pack, ZQ.DAT alone when none is configured.
std::vector<QuestionPack> AllPacks(const GameOptions& options);

}  // namespace zq
