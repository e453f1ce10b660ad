// The program's entry: runs the trivia game as a door. --help and --version are
// answered here, before the door starts, so they never touch a line, a drop
// file or HATCHW.ERR.
#include <cstdio>
#include <cstring>

#include "door/program.hpp"
#include "game/game_main.hpp"

namespace {

constexpr const char* kUsage = R"(usage: zqtrivia CONFIG [/FD | /N | *IRQ]
       zqtrivia LOCAL
       zqtrivia --help | --version

ZQ TRIVIA, a multiple-choice trivia door for bulletin-board systems. The BBS
starts it in the installation folder for one caller.

  CONFIG    the door configuration file: line 1 the drop file's path (it may
            hold %PCBNODE%, %WCNODEID%, %PCBDRIVE%, %PCBDIR%), then the BBS
            name, the sysop's first and last name
  /FD       the caller's line is standard input and output
  /N, *IRQ  an interrupt number, accepted and not needed on Linux
  LOCAL     a local game for the sysop: no drop file, no line

Settings: HATCHWORK_COMn=DEVICE|stdio|fd:N maps the drop file's COMn to a line.
See zqtrivia(6) for the files, the sysop's keys and the settings.
)";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("zqtrivia %s\n", zq::kVersionNumber);
    return 0;
  }
  return hw::RunDoor(argc, argv, zq::GameMain);
}
