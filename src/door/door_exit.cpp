#include "door/door_exit.hpp"

#include <csignal>

#include "console/cell_screen.hpp"
#include "door/call_log.hpp"
#include "door/error_report.hpp"
#include "door/program.hpp"
#include "dropfiles/drop_files.hpp"
#include "platform/numbers.hpp"
#include "screen/clearing.hpp"
#include "screen/local_video.hpp"
#include "screen/status_line.hpp"
#include "screen/text_output.hpp"

namespace hw {
namespace {

constexpr int16_t kSystemFileErrorSeconds = 4;
constexpr size_t kLongestPaddedLine = 78;

// Blanks that put a line of `length` characters in the middle of 80 columns
// for a caller whose terminal cannot be positioned: (80 - length) / 2 with a
// half rounded to the even neighbour.
size_t CentringBlanks(size_t length) {
  if (length > kLongestPaddedLine) length = kLongestPaddedLine;
  const size_t spare = 80 - length;
  size_t blanks = spare / 2;
  if (spare % 2 == 1 && blanks % 2 == 1) ++blanks;  // x.5 to the even neighbour
  return blanks;
}

// One goodbye line: centred by DisplayText for an ANSI caller, padded with
// blanks measured on `measured` otherwise.
void GoodbyeLine(Door& door, const std::string& text, const std::string& measured, int16_t fg,
                 int16_t newlineAfter) {
  TextOptions opt{.fg = fg, .bg = 0, .newlineAfter = newlineAfter, .colourCodes = 1};
  if (door.session.ansiGraphics) {
    opt.centre = 1;
    DisplayText(door, text, opt);
  } else {
    DisplayText(door, std::string(CentringBlanks(measured.size()), ' ') + text, opt);
  }
}

void SayGoodbye(Door& door) {
  const DoorSession& s = door.session;
  NewLines(door, 1);
  GoodbyeLine(door, "Thank you for using ^" + s.programTitle + "^",
              "Thank YOU FOR USING " + s.programTitle, 14, 1);
  NewLines(door, 1);
  const std::string bbs = Trim(s.bbsName);
  GoodbyeLine(door, "Please wait while |" + bbs + "| reloads.",
              "PLEASE WAIT WHILE " + bbs + " RELOADS.", 11, 0);
  DisplayText(door, " ", {.fg = 15, .bg = 0, .newlineAfter = 1});
}

void WriteBackDropFile(Door& door) {
  const DropContext ctx{.now = door.clock.Now(), .configLines = door.configLines};
  if (WriteDropFile(door.session, ctx)) return;
  ShowErrorBanner(door);
  LocalPrint(door, "Error writing System File!!", MakeAttr(15, 0), 20, 20);
  WaitSeconds(door, kSystemFileErrorSeconds);
}

}  // namespace

void CloseDoor(Door& door, const std::string& exitMode) {
  // Nothing after this point may start a second exit: a carrier that drops
  // while the goodbye lines go out just lets this exit run on.
  door.carrierArmed = false;
  door.waits.callEnding = true;
  // The minutes written back are the call's own, as the call log gives them.
  SettleTimeFields(door);
  WithErrorTrap(door, [&] {
    if (TailHasWord(door.session.commandTail, "LOCAL")) {
      LocalPrint(door, "\r\nReturning you to DOS", MakeAttr(15, 0));
    } else {
      if (Upper(exitMode) == "Y") SayGoodbye(door);
      WriteBackDropFile(door);
    }
    ResetCallerColours(door);
    if (!door.session.localMode) door.serial.Close();
  });
  WriteCallLog(door);
  throw DoorExit{0};
}

void CarrierLost(Door& door) {
  door.carrierArmed = false;
  door.callEnd = EndCallSignal() == SIGTERM  ? "ended by the BBS (SIGTERM)"
                 : EndCallSignal() == SIGHUP ? "hung up (SIGHUP)"
                                             : kEndedHungUp;
  DoorSession& s = door.session;
  if (s.screenDisplay) {
    // The caller is gone: these lines are for the sysop only.
    const bool wasLocal = s.localMode;
    s.localMode = true;
    ClearScreen(door, 0);
    DisplayText(door, "Carrier lost ...", {.fg = 12, .bg = 0, .row = 10, .col = 20});
    DisplayText(door, " Loading " + s.bbsName, {.fg = 11, .bg = 0, .newlineAfter = 1});
    s.localMode = wasLocal;
  }
  CloseDoor(door, "N");
}

void CheckCarrierStep(Door& door) {
  if (const int sig = TerminationSignal()) {
    door.callEnd = sig == SIGINT ? "stopped by SIGINT" : "stopped by signal " + std::to_string(sig);
    WriteCallLog(door);
    throw DoorExit{128 + sig};
  }
  if (!door.carrierArmed) return;
  // A local session's player sits at the sysop's terminal: that terminal
  // hanging up is this session's carrier loss.
  const bool terminalGone =
      door.session.localMode && (HangupSignalled() || door.local.Terminal().Gone());
  if (door.serial.CarrierDropped() || terminalGone || EndCallSignal() != 0) CarrierLost(door);
}

}  // namespace hw
