/*
 * Prints a few lines for each question pack: its file, title, minimum level, size and source, then
 * the players with a place in it. The default pack's places are read out of the player records,
 * those of any other pack from the separate store of places. Titles, names and places are held in
 * code page 437 and become UTF-8 only as they are written.
 */
#include "pack_list.hpp"

#include <string>
#include <utility>
#include <vector>

#include "file_problem.hpp"
#include "game/pack_places.hpp"
#include "game/player_record.hpp"
#include "game/question_record.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"
#include "text_encoding.hpp"

namespace zqtool {

namespace {

std::vector<std::pair<std::string, std::string>> RecordPlaces() {
  std::vector<std::pair<std::string, std::string>> places;
  // Without a player file the list is empty, and the pack is shown as played by nobody.
  if (!hw::FileLength("PLAYERS.DAT")) return places;
  const hw::RecordFile file("PLAYERS.DAT", zq::player_layout::kRecordSize,
                            hw::RecordFile::Mode::kRead);
  for (uint32_t n = 1; n <= file.Count(); ++n) {
    const zq::PlayerRecord p = zq::DecodePlayer(file.Read(n));
    places.emplace_back(hw::Trim(p.name), hw::Trim(p.questionNumber));
  }
  return places;
}

std::string Size(const std::string& file) {
  const std::optional<uint64_t> length = hw::FileLength(file);
  if (!length) return "missing";
  // The division drops a partial last record: a file of two and a half records counts as 2
  // questions.
  return Counted(static_cast<size_t>(*length / zq::question_layout::kRecordSize), "question",
                 "questions");
}

}  // namespace

void ListPacks(const zq::GameOptions& options, std::ostream& out) {
  for (const zq::QuestionPack& pack : zq::AllPacks(options)) {
    out << pack.file << ": \"" << Cp437ToUtf8(pack.title) << "\", level " << pack.minLevel << ", "
        << Size(pack.file);
    if (!pack.source.empty()) out << ", source " << pack.source;
    out << "\n";
    const auto places =
        pack.file == zq::kDefaultPackFile ? RecordPlaces() : zq::StoredPackPlaces(pack.file);
    if (places.empty()) out << "  no player has played it\n";
    for (const auto& [name, place] : places) {
      // Padded before the conversion, while a character is still one byte, so that the places line
      // up.
      out << "  " << Cp437ToUtf8(hw::PadField(name, zq::player_layout::kNameWidth)) << "  "
          << (options.shuffleQuestions ? "position " : "question ") << Cp437ToUtf8(place) << "\n";
    }
  }
}

}  // namespace zqtool
