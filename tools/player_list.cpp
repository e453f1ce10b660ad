#include "player_list.hpp"

#include "platform/numbers.hpp"
#include "text_encoding.hpp"

namespace zqtool {

std::string FormatPlayer(const zq::PlayerRecord& player) {
  // The name field keeps its 30 columns so that the other fields line up.
  std::string line = Cp437ToUtf8(hw::PadField(player.name, zq::player_layout::kNameWidth));
  line += "  question " + hw::PadLeft(Cp437ToUtf8(hw::Trim(player.questionNumber)), 3);
  line += "  score " + hw::PadLeft(Cp437ToUtf8(hw::Trim(player.score)), 9);
  line += "  last " + Cp437ToUtf8(hw::Trim(player.date));
  return line;
}

}  // namespace zqtool
