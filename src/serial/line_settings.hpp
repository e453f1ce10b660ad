#pragma once
// Terminal settings of the caller's line, as pure changes of a termios record.
#include <termios.h>

#include <cstdint>

namespace hw {

// Raw mode for a door line: no echo, no canonical input, no signal keys, no CR/LF
// translation either way, no stripping of the eighth bit; reads return as soon as
// one byte is there. flow 1 XON/XOFF, 2 RTS/CTS, 3 both, 0 leaves the flow
// control as found. modemLines (a real serial port) clears CLOCAL so that the
// carrier detect line counts. Rate, character size and parity are left alone.
void MakeRaw(termios& t, int16_t flow, bool modemLines);

// Sets what is asked and leaves the rest: dataBits 5..8, parity 1 none, 2 odd,
// 3 even, rate in bits per second (a standard rate). 0, or a value not listed,
// leaves that setting as the BBS left it.
void SetLineFormat(termios& t, int16_t dataBits, int16_t parity, int32_t rate);

}  // namespace hw
