/*
 * Lays out the files of a door call from the harness's DOOR.SYS lines, and picks one line out of a
 * text.
 */
#include "support/live_install.hpp"

#include <sstream>

#include "support/door_harness.hpp"

namespace hwtest {

void WriteLiveInstallation(const TempDir& dir, const std::string& caller, int minutes) {
  std::string doorSys;
  for (const std::string& line : DoorSysLines(caller, minutes, true)) doorSys += line + "\n";
  dir.Write("DOOR.SYS", doorSys);
  dir.Write("DOOR.CFG", "DOOR.SYS\r\nTHE TEST BBS\r\nSAM\r\nSYSOP\r\n");
  dir.Write("SYSOP.CFG", "ANSI.BLT\r\nPLAIN.BLT\r\nx\r\nx\r\nx\r\nx\r\n");
  for (const char* screen : {"0001.DAT", "0002.DAT", "0005.DAT", "0006.DAT", "0009.DAT"}) {
    dir.Write(screen, std::string("[") + screen + "]");
  }
  dir.Write("HELP.DAT", "HELP\r\n");
  dir.Write("ZQ.DAT", "");
}

std::string NthLine(const std::string& text, size_t n) {
  std::istringstream in(text);
  std::string line;
  // i starts at 1, so an n of 0 never matches and gives "" too.
  for (size_t i = 1; std::getline(in, line); ++i) {
    // getline cuts only the LF, so "45\r" still needs its CR removed to give "45".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (i == n) return line;
  }
  return "";
}

}  // namespace hwtest
