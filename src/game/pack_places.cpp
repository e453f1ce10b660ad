/*
 * Keeps a player's place in each question pack apart, though the round works with the single field
 * questionNumberText. TakePackPlace swaps the pack's place in after the record is loaded; around a
 * save, PutBackRecordPlace swaps the record's place in and KeepPackPlace returns the pack's. With
 * the record at 40 and a pack at 7 played on to 9, the save sees 40, then the side file gets 9.
 */
#include "game/pack_places.hpp"

#include <algorithm>

#include "game/game_options.hpp"
#include "game/player_record.hpp"
#include "game/side_file.hpp"
#include "platform/numbers.hpp"

namespace zq {

namespace {

using player_layout::kNameWidth;
constexpr size_t kPackNameWidth = 12;
// The player's key, a blank, the pack's file name.
constexpr size_t kKeyWidth = kNameWidth + 1 + kPackNameWidth;

std::string PlaceKey(const std::string& userKey, const std::string& packFile) {
  // The padding puts the pack's name at the fixed offset kNameWidth + 1, where StoredPackPlaces
  // cuts the key.
  return hw::PadField(userKey, kNameWidth) + " " + hw::Upper(hw::Trim(packFile));
}

SideFile Places() { return SideFile(kPlacesFileName, kKeyWidth); }

}  // namespace

bool PlaceInPlayerRecord(const TriviaState& trivia) {
  return hw::Upper(hw::Trim(trivia.questionFilePath)) == kDefaultPackFile;
}

std::optional<std::string> StoredPackPlace(const std::string& userKey,
                                           const std::string& packFile) {
  return Places().Get(PlaceKey(userKey, packFile));
}

std::vector<std::pair<std::string, std::string>> StoredPackPlaces(const std::string& packFile) {
  const std::string pack = hw::Upper(hw::Trim(packFile));
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [key, value] : Places().Lines()) {
    // The min keeps substr from throwing on a key shorter than the name field; such a key yields
    // an empty pack name.
    if (hw::Trim(key.substr(std::min(key.size(), kNameWidth + 1))) == pack) {
      out.emplace_back(hw::Trim(key.substr(0, kNameWidth)), hw::Trim(value));
    }
  }
  return out;
}

void TakePackPlace(TriviaState& trivia, const std::string& userName) {
  // Must come before the pack's place overwrites the text, or the next save would lose the
  // record's own place.
  trivia.recordQuestionText = trivia.questionNumberText;
  if (PlaceInPlayerRecord(trivia)) return;
  const auto place = StoredPackPlace(PlayerKey(userName), trivia.questionFilePath);
  trivia.questionNumberText = place ? hw::Trim(*place) : "1";
}

void PutBackRecordPlace(TriviaState& trivia, std::string& packPlace) {
  packPlace = trivia.questionNumberText;
  if (!PlaceInPlayerRecord(trivia)) trivia.questionNumberText = trivia.recordQuestionText;
}

void KeepPackPlace(TriviaState& trivia, const std::string& userName, const std::string& packPlace) {
  if (PlaceInPlayerRecord(trivia)) {
    // The place just saved is now the record's, so the copy kept aside follows it.
    trivia.recordQuestionText = trivia.questionNumberText;
    return;
  }
  trivia.questionNumberText = packPlace;
  // The stored value is replaced whatever it was, and a place beyond the 16-bit range is clamped
  // instead of failing.
  Places().Update(PlaceKey(PlayerKey(userName), trivia.questionFilePath),
                  [place = hw::PlainNumber(hw::TextToInt16Clamped(packPlace))](
                      const std::optional<std::string>&) { return place; });
}

}  // namespace zq
