#include "platform/name_for_others.hpp"

namespace hw {

std::string NameForOthers(std::string_view name) {
  std::string shown(name.substr(0, kNameForOthersBytes));
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
  }
  return shown;
}

}  // namespace hw
