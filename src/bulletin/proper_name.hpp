#pragma once
// Capitalising callers' names for the top-ten list.
#include <string>

namespace zq {

// A letter that starts the text or follows a non-letter becomes upper case, every
// other letter lower case; only ASCII letters change.
void CapitaliseWords(std::string& text);
// CapitaliseWords, then a closing " II", " IV" or " III" upper-cased again when the
// name has at least two blanks ("JOHN Q. PUBLIC III" -> "John Q. Public III").
void ProperName(std::string& name);

}  // namespace zq
