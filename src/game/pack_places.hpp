#pragma once
// Each question pack keeps its own place per player. ZQ.DAT's place stays where
// it always was, in the player's PLAYERS.DAT record; every other pack's place
// is a line of ZQPLACES.DAT (player and pack), so PLAYERS.DAT keeps its layout.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/trivia_state.hpp"

namespace zq {

inline constexpr const char* kPlacesFileName = "ZQPLACES.DAT";

// Whether questionFilePath is the pack whose place PLAYERS.DAT holds.
bool PlaceInPlayerRecord(const TriviaState& trivia);
// After LoadPlayer: keeps the record's place aside and, for another pack,
// sets questionNumberText to that pack's place ("1" when the player has none).
void TakePackPlace(TriviaState& trivia, const std::string& userName);
// Around SavePlayer: the record gets back its own place, and afterwards the
// pack's place is kept (and questionNumberText is the pack's place again).
void PutBackRecordPlace(TriviaState& trivia, std::string& packPlace);
void KeepPackPlace(TriviaState& trivia, const std::string& userName, const std::string& packPlace);
// The place of a player (PlayerKey) in a pack that is not ZQ.DAT: nullopt
// when the player has not played it.
std::optional<std::string> StoredPackPlace(const std::string& userKey, const std::string& packFile);
// Every player's place in a pack that is not ZQ.DAT, as (name, place).
std::vector<std::pair<std::string, std::string>> StoredPackPlaces(const std::string& packFile);

}  // namespace zq
