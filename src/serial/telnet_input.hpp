#pragma once
// Telnet commands taken out of the caller's input. The state lives with the line
// so that a command split across two reads is still recognised.
#include <string>
#include <string_view>

namespace hw {

// Appends the data bytes of `in` to `out`: IAC IAC gives byte 255; IAC WILL,
// WONT, DO, DONT and their option byte, IAC SB ... IAC SE, and every other
// IAC command are dropped. On a telnet line (crNul) a NUL after CR is dropped.
// state starts at 0 and is carried from one call to the next.
void StripTelnet(std::string_view in, int& state, bool crNul, std::string& out);

}  // namespace hw
