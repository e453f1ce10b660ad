/*
 * Cuts text to a byte limit and blanks control bytes one for one, so the length does not change
 * after the cut.
 */
#include "platform/name_for_others.hpp"

namespace hw {

std::string NameForOthers(std::string_view name) {
  return TextForOthers(name, kNameForOthersBytes);
}

std::string TextForOthers(std::string_view text, size_t maxBytes) {
  std::string shown(text.substr(0, maxBytes));
  for (char& c : shown) {
    // Unsigned, because bytes from 128 up would be negative in a signed char and pass the test
    // below 32.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
  }
  return shown;
}

}  // namespace hw
