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
// The lines a SYSOP.CFG must have, and what they are for (an error names them).
inline constexpr size_t kSysopCfgNeededLines = 2;
inline constexpr const char* kSysopCfgLineUse[kSysopCfgNeededLines] = {
    "where the ANSI top-ten bulletin is copied", "where the plain top-ten bulletin is copied"};

// The first count lines, those the file lacks empty. A missing file throws
// error 53; one without line 1 or 2, kErrInputPastEnd naming the line.
std::vector<std::string> ReadSysopCfg(size_t count);

}  // namespace zq
