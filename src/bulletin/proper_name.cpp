/*
 * Recases a name in place without changing its length; the suffix test relies on the word pass
 * having run first.
 */
#include "bulletin/proper_name.hpp"

#include <algorithm>

namespace zq {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

void CapitaliseWords(std::string& text) {
  bool afterLetter = false;
  for (char& c : text) {
    if (IsAsciiLetter(c)) {
      c = afterLetter ? ToLower(c) : ToUpper(c);
      afterLetter = true;
    } else {
      // Digits and apostrophes end a word too: "o'brien" gives "O'Brien", "3rd" gives "3Rd".
      afterLetter = false;
    }
  }
}

void ProperName(std::string& name) {
  CapitaliseWords(name);
  bool romanSuffix = EndsWith(name, " Ii") || EndsWith(name, " Iv") || EndsWith(name, " Iii");
  // The suffix's own blank counts, so "John Ii" has one and stays as it is.
  if (!romanSuffix || std::count(name.begin(), name.end(), ' ') < 2) return;
  // A matched suffix holds a blank, so rfind always finds one here.
  for (size_t i = name.rfind(' ') + 1; i < name.size(); ++i) name[i] = ToUpper(name[i]);
}

}  // namespace zq
