#pragma once
// A caller's name as the door writes it where someone else reads it: the game
// log, the bulletins, the top-ten data file, the sysop's status line.
#include <cstddef>
#include <string>
#include <string_view>

namespace hw {

// The longest name written for others (bytes): one row of the 80-column screen.
// No layout shows more, and every reader of those files takes it back whole.
inline constexpr size_t kNameForOthersBytes = 80;

// Control bytes (0 to 31 and 127) become blanks, so that a name can neither
// split a line nor send a sequence to someone's terminal; CP437 letters and
// graphics (128 to 255) stay. Longer names are cut to kNameForOthersBytes.
std::string NameForOthers(std::string_view name);
// The same for any text another reads (a line between nodes, a reason), cut
// to maxBytes.
std::string TextForOthers(std::string_view text, size_t maxBytes);

}  // namespace hw
