#pragma once
// The closest plain-ASCII form of a character that code page 437 lacks, for
// imported question texts: typographic quotes and dashes, accented letters the
// PC set has no place for, ligatures and signs.
#include <optional>
#include <string>

namespace zqtool {

// The ASCII stand-in for codePoint ("" for a character that is dropped, such as
// a combining accent or a zero-width space), or nullopt when there is none.
std::optional<std::string> AsciiFallback(char32_t codePoint);

}  // namespace zqtool
