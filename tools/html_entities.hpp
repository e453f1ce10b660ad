#pragma once
// HTML character references in texts that trivia databases export ("&quot;",
// "&#039;", "&eacute;", "&#x2019;"), turned back into the characters.
#include <string>
#include <string_view>
#include <vector>

namespace zqtool {

// text with every known named reference and every numeric one replaced by its
// character as UTF-8. References that are not known stay as they stand and are
// added to unknown ("&zz;"), for a warning.
std::string DecodeHtmlEntities(std::string_view text, std::vector<std::string>& unknown);

}  // namespace zqtool
