#include "platform/name_for_others.hpp"

#include <gtest/gtest.h>

namespace {

TEST(NameForOthers, ControlBytesBecomeBlanksAndCp437Stays) {
  const std::pair<std::string, std::string> cases[] = {
      {"JOHN DOE", "JOHN DOE"},
      {"A\x1b[2JB", "A [2JB"},                                   // ESC
      {"T\x1b]0;OWNED\x07X", "T ]0;OWNED X"},                    // an OSC title, ended by BEL
      {"DEL\x7f", "DEL "},                                       // DEL
      {std::string("N\0U\r\nL", 6), "N U  L"},                   // NUL and a line end
      {"J\x84RG \x8e\xe1\xfe\xff", "J\x84RG \x8e\xe1\xfe\xff"},  // CP437 letters and graphics
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(hw::NameForOthers(name), shown) << name;
}

TEST(NameForOthers, LongNamesAreCutToAScreenRow) {
  EXPECT_EQ(hw::NameForOthers(std::string(65532, 'n')), std::string(hw::kNameForOthersBytes, 'n'));
  EXPECT_EQ(hw::NameForOthers(std::string(80, 'n')).size(), 80u);
}

}  // namespace
