#include "bulletin/proper_name.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ProperName, CapitalisesWordsAndRomanSuffixes) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"JOHN Q. PUBLIC III", "John Q. Public III"},
      {"mary-jane o'neil", "Mary-Jane O'Neil"},
      {"MCDONALD", "Mcdonald"},
      {"SMITH II", "Smith Ii"},  // one blank only: the suffix stays as capitalised
      {"JOHN SMITH II", "John Smith II"},
      {"JOHN SMITH IV", "John Smith IV"},
      {"JOHN SMITH VI", "John Smith Vi"},
      {"bob2bob x", "Bob2Bob X"},
      {"", ""},
      {"\x8e\x41LI", "\x8e\x41li"},  // CP437 bytes are not letters and do not change
  };
  for (const Case& c : cases) {
    std::string name = c.in;
    zq::ProperName(name);
    EXPECT_EQ(name, c.out) << c.in;
  }
}

}  // namespace
