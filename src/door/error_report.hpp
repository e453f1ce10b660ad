#pragma once
// The end of the road for run-time errors: banner, message, HATCHW.ERR line.
#include <cstdint>
#include <string>

#include "platform/errors.hpp"
#include "screen/door.hpp"

namespace hw {

// The message for an error number ("Undefined error" for any not in the table).
std::string ErrorMessage(int16_t number);
// The HATCHW.ERR line for an error at a time.
std::string ErrorLogLine(int16_t number, int16_t lineTag, const LocalTime& t);
// Shows the error, appends the log line, ends the program (DoorExit{0}).
[[noreturn]] void ReportError(Door& door, int16_t number, int16_t lineTag);

// The module trap: runs body; a RuntimeError escaping it goes to ReportError.
template <class Body>
void WithErrorTrap(Door& door, Body&& body) {
  try {
    body();
  } catch (const RuntimeError& e) {
    ReportError(door, e.number, e.lineTag);
  }
}

}  // namespace hw
