/*
 * Turns the lines of the options file into a GameOptions and works out which question packs a
 * caller may play. ParseGameOptions splits each line at its "=", brings the key to one spelling
 * and lets Apply check the value and store it. The order of lines matters for packs: title, level
 * and source belong to the pack line last seen before them. The first bad line throws an error
 * with the file name and line number, so no half-read options are returned. AllPacks and PacksFor
 * then work on the finished options.
 */
#include "game/game_options.hpp"

#include <algorithm>
#include <optional>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"

namespace zq {

namespace {

constexpr int32_t kMaxAnswerSeconds = 3600;
constexpr int32_t kMaxPerDay = 32767;
constexpr int32_t kMaxLevel = 65535;
constexpr size_t kMaxTitleLength = 60;
constexpr size_t kMaxFileNameLength = 12;  // a DOS name, 8.3

// The place a problem was found, for the sysop: "ZQOPTS.CFG line 4: ...".
struct Place {
  // Only a reference, so the file name must outlive the Place; ParseGameOptions makes a new one
  // for each line it applies.
  const std::string& file;
  size_t line;
  // Being noreturn, this and BadValue let callers go straight on with a good value: YesNo needs no
  // last return, and Number can use its optional unchecked.
  [[noreturn]] void Refuse(int16_t number, const std::string& why) const {
    throw hw::DetailedError(number, 0, file + " line " + std::to_string(line) + ": " + why);
  }
  [[noreturn]] void BadValue(const std::string& key, const std::string& value,
                             const std::string& wanted) const {
    Refuse(hw::kErrIllegalFunctionCall,
           "\"" + value + "\" is not a value of " + key + " (" + wanted + ")");
  }
};

// For lines of the wrong form: no "=", an unknown key, or a pack's key before any pack. Bad values
// are reported with kErrIllegalFunctionCall.
constexpr int16_t kErrSyntax = 2;

// Editors put tabs around "=" as readily as blanks.
std::string TrimBlanks(const std::string& text) {
  // A text of blanks alone has no first character to keep and gives an empty string; past that
  // test the search for the last one always finds something.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "Show  Right Answer" -> "show right answer".
std::string KeyOf(const std::string& text) {
  std::string key;
  for (char c : hw::Lower(TrimBlanks(text))) {
    // Tabs become blanks before the test for a double blank, so a mixed run of both shrinks to one
    // blank.
    if (c == '\t') c = ' ';
    if (c == ' ' && !key.empty() && key.back() == ' ') continue;
    key += c;
  }
  return key;
}

bool YesNo(const Place& at, const std::string& key, const std::string& value) {
  const std::string v = hw::Lower(value);
  if (v == "yes" || v == "on") return true;
  if (v == "no" || v == "off") return false;
  at.BadValue(key, value, "yes or no");
}

// A whole number in a range, read by the door's number rule once the text is
// known to be digits alone.
int32_t Number(const Place& at, const std::string& key, const std::string& value, int32_t lowest,
               int32_t highest) {
  // The digit test refuses an empty value, a sign and inner blanks; the conversion then refuses
  // what is too long for an int32_t. "40000" passes both, but as rounds per day it is above 32767
  // and is refused by the range.
  const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
  const std::optional<int32_t> n = digits ? hw::TextToInt32IfFits(value) : std::nullopt;
  if (!n || *n < lowest || *n > highest) {
    at.BadValue(key, value, std::to_string(lowest) + " to " + std::to_string(highest));
  }
  return *n;
}

// A pack is a file of the game's own folder: no drive, no folder.
std::string PackFile(const Place& at, const std::string& value) {
  const bool plain = !value.empty() && value.size() <= kMaxFileNameLength &&
                     value.find_first_of("/\\:") == std::string::npos && value != "." &&
                     value != ".." && std::none_of(value.begin(), value.end(), [](char c) {
                       // The cast keeps characters from 128 up from counting as negative, and so
                       // as control characters, where char is signed.
                       return static_cast<unsigned char>(c) < 32;
                     });
  if (!plain) at.BadValue("pack", value, "a DOS file name (8.3) of the game's folder");
  // One case for all names, so that the search for a pack given twice can compare them directly.
  return hw::Upper(value);
}

// The reference points into the vector and may dangle once another pack is added, so it is used at
// once and not kept.
QuestionPack& CurrentPack(GameOptions& options, const Place& at, const std::string& key) {
  if (options.packs.empty()) at.Refuse(kErrSyntax, key + " before the first pack line");
  return options.packs.back();
}

// Expects the key as KeyOf leaves it, in lower case with single blanks. Apart from pack, a key
// given again simply replaces the earlier value.
void Apply(GameOptions& o, const Place& at, const std::string& key, const std::string& value) {
  if (key == "pack") {
    const std::string file = PackFile(at, value);
    for (const QuestionPack& p : o.packs) {
      if (p.file == file) at.Refuse(hw::kErrIllegalFunctionCall, "pack " + file + " given twice");
    }
    // Tested before the pack is added, so the list never grows past kMaxPacks.
    if (o.packs.size() == kMaxPacks) {
      at.Refuse(hw::kErrIllegalFunctionCall, "more than " + std::to_string(kMaxPacks) + " packs");
    }
    // Until lines of its own say otherwise, a pack is titled with its file name and open to every
    // caller.
    o.packs.push_back({.file = file, .title = file, .minLevel = 0, .source = {}});
  } else if (key == "title") {
    if (value.empty() || value.size() > kMaxTitleLength) {
      at.BadValue(key, value, "1 to " + std::to_string(kMaxTitleLength) + " characters");
    }
    CurrentPack(o, at, key).title = value;
  } else if (key == "level") {
    CurrentPack(o, at, key).minLevel = Number(at, key, value, 0, kMaxLevel);
  } else if (key == "source") {
    if (value.empty()) at.BadValue(key, value, "a file name");
    CurrentPack(o, at, key).source = value;
  } else if (key == "order") {
    // The value goes through KeyOf as well, so "In  Order" is accepted; the error still quotes it
    // as written.
    const std::string v = KeyOf(value);
    if (v != "in order" && v != "shuffled") at.BadValue(key, value, "in order or shuffled");
    o.shuffleQuestions = v == "shuffled";
  } else if (key == "answers") {
    const std::string v = KeyOf(value);
    if (v != "as stored" && v != "shuffled") at.BadValue(key, value, "as stored or shuffled");
    o.shuffleAnswers = v == "shuffled";
  } else if (key == "questions per day") {
    o.questionsPerDay = Number(at, key, value, 0, kMaxPerDay);
  } else if (key == "rounds per day") {
    o.roundsPerDay = Number(at, key, value, 0, kMaxPerDay);
  } else if (key == "answer seconds") {
    o.answerSeconds = Number(at, key, value, 1, kMaxAnswerSeconds);
  } else if (key == "show right answer") {
    o.showRightAnswer = YesNo(at, key, value);
  } else if (key == "show streak") {
    o.showStreak = YesNo(at, key, value);
  } else {
    at.Refuse(kErrSyntax, "unknown key \"" + key + "\"");
  }
}

}  // namespace

GameOptions ParseGameOptions(const std::vector<std::string>& lines, const std::string& fileName) {
  GameOptions options;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = TrimBlanks(lines[i]);
    // The last test passes over a line holding only Ctrl-Z, the end-of-file mark of DOS editors.
    if (line.empty() || line[0] == '#' || line[0] == ';' || line == "\x1a") continue;
    // Counted from 1 with comments and empty lines included, so the number matches what an editor
    // shows.
    const Place at{fileName, i + 1};
    // Only the first "=" separates: "title = A=B" gives the title "A=B".
    const size_t eq = line.find('=');
    if (eq == std::string::npos) at.Refuse(kErrSyntax, "\"" + line + "\" is not key = value");
    Apply(options, at, KeyOf(line.substr(0, eq)), TrimBlanks(line.substr(eq + 1)));
  }
  return options;
}

GameOptions ReadGameOptions() {
  // Without the file the defaults of GameOptions hold.
  if (!hw::FileLength(kOptionsFileName)) return {};
  return ParseGameOptions(hw::ReadTextLines(kOptionsFileName), kOptionsFileName);
}

std::vector<QuestionPack> AllPacks(const GameOptions& options) {
  if (options.packs.empty()) {
    return {QuestionPack{
        .file = kDefaultPackFile, .title = kDefaultPackFile, .minLevel = 0, .source = {}}};
  }
  return options.packs;
}

// Packs keep their order in the file. With levels 0, 20 and 50 a caller of level 30 gets the first
// two. The list is empty when every pack asks for more than the caller has.
std::vector<QuestionPack> PacksFor(const GameOptions& options, int32_t securityLevel) {
  // Level 0 (the default) is open to every caller, also one whose drop file
  // gives a level below 0; so is ZQ.DAT when no pack is configured.
  std::vector<QuestionPack> open;
  for (const QuestionPack& p : AllPacks(options)) {
    if (p.minLevel == 0 || p.minLevel <= securityLevel) open.push_back(p);
  }
  return open;
}

}  // namespace zq
