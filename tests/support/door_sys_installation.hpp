#pragma once
// A door installation for a DOOR.SYS call, as the tests that run the real
// programs set it up.
#include <string>

#include "support/temp_dir.hpp"

namespace hwtest {

// A DOOR.SYS call on COM1: DOOR.CFG, DOOR.SYS, and what the game needs to reach
// its first question (SYSOP.CFG naming ANSI.BLT and PLAIN.BLT).
void WriteDoorSysInstallation(const TempDir& dir);

}  // namespace hwtest
