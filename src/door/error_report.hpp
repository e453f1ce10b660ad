#pragma once
// The end of the road for run-time errors: banner, message, HATCHW.ERR line.
// Also the door's own messages on the sysop's screen (the banner and the lines
// that start-up and exit print there without sending them to the caller).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.hpp"
#include "screen/door.hpp"

namespace hw {

// The message for an error number ("Undefined error" for any not in the table).
std::string ErrorMessage(int16_t number);
// The HATCHW.ERR line for an error at a time.
std::string ErrorLogLine(int16_t number, int16_t lineTag, const LocalTime& t);
// Shows the error, appends the log line, ends the program (DoorExit with
// kExitErrorReport). A detail (which file, line and value; which device) is
// shown below the message, logged on a line of its own after the log line,
// indented, and ends the call's CALLS.LOG line.
[[noreturn]] void ReportError(Door& door, int16_t number, int16_t lineTag,
                              std::string_view detail = {});
// The same for a caught error, with its detail.
[[noreturn]] inline void ReportError(Door& door, const RuntimeError& e) {
  ReportError(door, e.number, e.lineTag, e.detail);
}

// A detail as the reports write it: control bytes (a value read from a file)
// become "?", so it never splits a log's line or reaches a terminal as a sequence.
std::string PrintableDetail(std::string_view detail);

// The module trap: runs body; a RuntimeError escaping it goes to ReportError.
template <class Body>
void WithErrorTrap(Door& door, Body&& body) {
  try {
    body();
  } catch (const RuntimeError& e) {
    ReportError(door, e);
  }
}

// Prints on the local screen only, at (row, col) when both are given, else at
// the local cursor; "\r\n" in the text ends lines (the text window scrolls).
void LocalPrint(Door& door, std::string_view text, uint8_t attr, int row = 0, int col = 0);
// Clears the local text window to white on black, cursor to its top left.
void ClearLocalScreen(Door& door);
// Clears the local screen, beeps and draws the large "ERROR!" of "#" from row 8,
// column 20 in blinking bright white on red.
void ShowErrorBanner(Door& door);

}  // namespace hw
