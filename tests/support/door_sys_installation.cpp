/*
 * Writes three small text files into a test folder; the DOOR.SYS lines it does not set stay empty.
 */
#include "support/door_sys_installation.hpp"

#include <vector>

#include "support/text_lines.hpp"

namespace hwtest {

void WriteDoorSysInstallation(const TempDir& dir) {
  dir.Write("DOOR.CFG", JoinLines({"DOOR.SYS", "THE TEST BBS", "SAM", "SYSOP"}));
  std::vector<std::string> doorSys(52, "");
  doorSys[0] = "COM1:";
  doorSys[1] = doorSys[4] = "38400";
  doorSys[3] = "1";
  doorSys[5] = "Y";
  doorSys[9] = "JOHN DOE";
  doorSys[14] = "100";
  doorSys[15] = "12";
  doorSys[16] = "03/20/26";
  doorSys[18] = "45";
  doorSys[19] = "GR";
  doorSys[25] = "7";
  dir.Write("DOOR.SYS", JoinLines(doorSys));
  dir.Write("SYSOP.CFG", JoinLines({"ANSI.BLT", "PLAIN.BLT", "", "", "", ""}));
}

}  // namespace hwtest
