/*
 * Builds a fixed set of caller data for the tests, in which only the time left varies.
 */
#include "support/chain_txt_lines.hpp"

namespace hwtest {

// Lines are known by position, so the empty fourth one must stay; secondsLeft is the 16th.
std::vector<std::string> ChainTxtLines(const std::string& secondsLeft) {
  return {"17",
          "JOHN",
          "John Caller",
          "",
          "33",
          "M",
          "0.00",
          "12/20/92",
          "80",
          "24",
          "50",
          "0",
          "0",
          "1",
          "1",
          secondsLeft,
          "/bbs/gfiles/",
          "/bbs/data/",
          "921221.log",
          "9600",
          "2",
          "The Trivia Pit",
          "Jane Sysop",
          "50520",
          "120",
          "0",
          "4",
          "0",
          "9",
          "8N1"};
}

}  // namespace hwtest
