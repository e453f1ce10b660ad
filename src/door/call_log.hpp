#pragma once
// The call log, CALLS.LOG in the installation folder: one line per call for the
// sysop to read the morning after (when, which node, who, how the call began
// and how it ended, minutes in the door).
#include <string>
#include <string_view>

#include "dropfiles/door_session.hpp"
#include "platform/clock.hpp"
#include "screen/door.hpp"

namespace hw {

inline constexpr const char* kCallLogFile = "CALLS.LOG";

// The ways a call ends, as the log says them (door.callEnd holds one; an error
// adds its number and detail).
inline constexpr const char* kEndedHungUp = "hung up";
inline constexpr const char* kEndedKeyboardTimeout = "keyboard timeout";
inline constexpr const char* kEndedTimeUsedUp = "time used up";
inline constexpr const char* kEndedBySysop = "thrown out by the sysop";

// The character set the caller is spoken to in.
std::string CallerCharset(const Door& door);

// The caller's line as the sysop reads it: "local", "standard input/output"
// (/FD, or a drop file naming the door's own), "socket 7" (the handle a drop
// file named), or the port "COM2". The short form, for the
// monitor list's column, is "stdio" and the port with its rate ("COM2 38400").
enum class LineNameForm { kLong, kShort };
std::string CallerLineName(const DoorSession& s, LineNameForm form);

// "2026-03-21 14:05:09 | node 1 | JOHN DOE | COM1, ANSI, cp437 | hung up | 7 min",
// and " | " and the note when there is one; control bytes of the caller's name
// shown as blanks.
std::string CallLogLine(const DoorSession& s, const LocalTime& now, std::string_view charset,
                        std::string_view ending, std::string_view note = {});

// Appends the call's line, ending door.callEnd (or "left normally") and noting
// why the node had no monitor when it had none, with one write, with the
// minutes settled for the call (SettleTimeFields). A log that cannot be written
// does not stop the call's end.
void WriteCallLog(Door& door);

}  // namespace hw
