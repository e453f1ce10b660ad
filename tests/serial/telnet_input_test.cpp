#include "serial/telnet_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace hw {
namespace {

struct StripCase {
  const char* name;
  std::string in;
  bool crNul;
  std::string out;
};

const std::string kIac = "\xff";

std::vector<StripCase> Cases() {
  return {
      {"plain text passes", "Hello 1 2 3\r\n", false, "Hello 1 2 3\r\n"},
      {"IAC IAC is byte 255", "a" + kIac + kIac + "b", false,
       "a\xff"
       "b"},
      {"negotiation dropped", kIac + "\xfb\x01" + "x" + kIac + "\xfd\x03" + "y" + kIac + "\xfc\xff",
       false, "xy"},
      {"subnegotiation dropped", "a" + kIac + "\xfa\x18\x00VT100"s + kIac + "\xf0" + "b", false,
       "ab"},
      {"IAC IAC inside subnegotiation stays inside",
       kIac + "\xfa\x1f" + kIac + kIac + "\x50" + kIac + "\xf0" + "z", false, "z"},
      {"other commands dropped", kIac + "\xf1" + "a" + kIac + "\xf9" + "b", false, "ab"},
      {"CR NUL on a telnet line", "A\r\0B\r\nC"s, true, "A\rB\r\nC"},
      {"CR CR NUL keeps both CRs", "\r\r\0x"s, true, "\r\rx"},
      {"NUL after CR kept off telnet", "A\r\0B"s, false, "A\r\0B"s},
      {"NUL alone kept on telnet", "\0A"s, true, "\0A"s},
  };
}

// Every case is fed whole and split in two at every position: a command cut
// across two reads must be recognised all the same.
TEST(StripTelnet, RemovesCommandsWholeAndSplit) {
  for (const StripCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    for (size_t cut = 0; cut <= c.in.size(); ++cut) {
      int state = 0;
      std::string out;
      StripTelnet(std::string_view(c.in).substr(0, cut), state, c.crNul, out);
      StripTelnet(std::string_view(c.in).substr(cut), state, c.crNul, out);
      EXPECT_EQ(out, c.out) << "cut at " << cut;
    }
  }
}

TEST(StripTelnet, OneByteAtATime) {
  const std::string in =
      "x" + kIac + "\xfa\x18\x01" + kIac + "\xf0" + kIac + kIac + kIac + "\xfe\x01" + "\r\0y"s;
  int state = 0;
  std::string out;
  for (char ch : in) StripTelnet(std::string_view(&ch, 1), state, true, out);
  EXPECT_EQ(out, "x\xff\ry");
}

}  // namespace
}  // namespace hw
