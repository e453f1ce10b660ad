#pragma once
// The sysop edits question sources in UTF-8; the game's files hold CP437 bytes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zqtool {

// CP437 bytes of a UTF-8 text, or nullopt with a reason when the text is not
// valid UTF-8 or holds a character the code page does not have.
std::optional<std::string> Utf8ToCp437(std::string_view utf8, std::string& reason);

// CP437 bytes of an imported UTF-8 text: a character the code page lacks becomes
// its closest ASCII form ("?" when it has none) and is listed in replaced as
// "“ as \"", tabs and line ends become blanks, other control characters are
// dropped. nullopt for a text that is not valid UTF-8.
std::optional<std::string> Utf8ToCp437Closest(std::string_view utf8,
                                              std::vector<std::string>& replaced);

// UTF-8 of CP437 bytes, for printing file contents on the sysop's terminal.
// Control bytes are shown as "^X" so that a damaged field cannot move the cursor.
std::string Cp437ToUtf8(std::string_view cp437);
// UTF-8 of CP437 bytes as the PC screen shows them, control bytes as their glyphs.
std::string Cp437GlyphsToUtf8(std::string_view cp437);

}  // namespace zqtool
