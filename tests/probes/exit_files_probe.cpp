// A small program for the fault tests: the file work of a call's start and end,
// done by the door's own code in the current folder. It reads DOOR.SYS, merges
// the caller into the top ten with the score given (rewriting the data file and
// both bulletins), makes the bulletin copies SYSOP.CFG names and writes DOOR.SYS
// back, all at one fixed time of day. Exit 0 when all of it worked, 1 with the
// error on standard error.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bulletin/top_ten.hpp"
#include "dropfiles/drop_files.hpp"
#include "game/exit_sequence.hpp"
#include "game/sysop_cfg.hpp"
#include "platform/clock.hpp"

int main(int argc, char** argv) {
  const int score = argc > 1 ? std::atoi(argv[1]) : 10;
  try {
    hw::DoorSession s;
    s.dropFilePath = "DOOR.SYS";
    s.programName = "ZQKWZ1";
    s.programTitle = "ZQ TRIVIA ";
    // A fixed moment, so that two runs write the same bytes whenever they run
    // (the test compares a run under a fault with one without).
    const hw::DropContext ctx{.now = hw::LocalTime{2026, 3, 21, 14, 3, 0, 0}, .configLines = {}};
    if (!hw::ReadDropFile(s, ctx)) return 1;
    zq::WriteTopTen(s, ctx.now, score);
    const std::vector<std::string> cfg = zq::ReadSysopCfg(zq::kSysopCfgExitLines);
    zq::CopyBulletin(zq::kAnsiBulletinCopy, cfg[0]);
    zq::CopyBulletin(zq::kPlainBulletinCopy, cfg[1]);
    s.minutesUsed = 7;
    if (!hw::WriteDropFile(s, ctx)) return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
