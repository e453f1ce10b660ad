#pragma once
// Door start-up: the version check, the command tail, the configuration file,
// the drop file, the status line and the caller's line; and the ANSI test.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/door.hpp"

namespace hw {

// commandTail: the program's arguments joined by blanks, as DOS gives the tail.
// Returns with the session ready, or ends the call (DoorExit) on a configuration
// error, or leaves through CloseDoor.
void OpenDoor(Door& door, const std::string& commandTail);
// The door's configuration file: its first six lines kept (fewer than four is
// RuntimeError 62), and line 1, the drop file, trimmed (its case kept). The door
// (and the sysop's tool, to show it) then fills in the placeholders of that line
// from its environment with ExpandDropFilePath.
struct DoorConfiguration {
  std::vector<std::string> lines;
  std::string dropFileLine;
};
DoorConfiguration ReadDoorConfiguration(const std::string& path);
// Line 1 of the configuration with %PCBDRIVE%, %PCBDIR%, %PCBNODE% and %WCNODEID%
// replaced by the environment variables of those names, as the door opens it.
std::string ExpandDropFilePath(std::string path);
// The variables of the placeholders in path that are unset or empty here, so
// that their placeholders become nothing ("PCBNODE" for %PCBNODE%).
std::vector<std::string> UnsetPlaceholders(std::string_view path);
// Sets ansiGraphics when the caller's terminal answers the cursor-position request.
void DetectAnsi(Door& door);
// Seconds of the current time of day, one reading of the clock.
int32_t SecondsSinceMidnight(Door& door);
// Opens the caller's line the way start-up does (FOSSIL check included) and arms
// the carrier-loss notification; the time check's line refresh uses it too.
void OpenCallerLine(Door& door);

}  // namespace hw
