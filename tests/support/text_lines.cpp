/*
 * Builds line-based text and picks lines out of it, in memory.
 */
#include "support/text_lines.hpp"

#include <sstream>

namespace hwtest {

std::string JoinLines(const std::vector<std::string>& lines, std::string_view end) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += end;
  }
  return text;
}

std::string NthLine(const std::string& text, size_t n) {
  std::istringstream in(text);
  std::string line;
  for (size_t i = 1; std::getline(in, line); ++i) {
    // getline cuts at LF only, so a CR LF text leaves a CR here: "a\r\nb" with n = 1 gives "a".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (i == n) return line;
  }
  return "";
}

}  // namespace hwtest
