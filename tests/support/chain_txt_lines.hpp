#pragma once
// CHAIN.TXT as the tests write it.
#include <string>
#include <vector>

namespace hwtest {

// The 30 lines WWIV and Synchronet both fill: John Caller (alias JOHN, user 17),
// ANSI, remote, on COM2 at 9600, secondsLeft seconds left. WWIV adds 31 to 37.
std::vector<std::string> ChainTxtLines(const std::string& secondsLeft = "2700");

}  // namespace hwtest
