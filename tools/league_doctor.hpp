#pragma once
// zqtool league doctor: what a member board's league needs, checked one line
// each, with what to do about each problem.
#include <string>

namespace zqtool {

// Prints the checks of the league folder dir; with poll, a test poll of the hub
// too. Returns 0 when all hold, 1 otherwise.
int LeagueDoctor(const std::string& dir, bool poll);

}  // namespace zqtool
