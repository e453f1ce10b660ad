#pragma once
// SYSOP.CFG: the sysop's lines for the game (lines 1 and 2 name the places the
// two top-ten bulletins are copied to at exit).
#include <cstddef>
#include <string>
#include <vector>

namespace zq {

inline constexpr const char* kSysopCfgName = "SYSOP.CFG";
// Lines read at start-up and by the exit sequence.
inline constexpr size_t kSysopCfgStartupLines = 6;
inline constexpr size_t kSysopCfgExitLines = 2;

// The first count lines; a missing file throws error 53, a shorter one
// kErrInputPastEnd.
std::vector<std::string> ReadSysopCfg(size_t count);

}  // namespace zq
