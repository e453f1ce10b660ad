#pragma once
// Running the door as a program: the real clock, the sysop's terminal, signal
// handling, and the end of the call turned into the exit status. The terminal
// and line settings are restored on every way out.
#include <functional>
#include <string>
#include <string_view>

#include "screen/door.hpp"

namespace hw {

// The game's entry: receives the door and the command tail (arguments joined by
// blanks); it never returns normally (the call ends in DoorExit).
using DoorMain = std::function<void(Door&, const std::string& commandTail)>;

// Builds the door for this process, runs main, returns the exit code.
int RunDoor(int argc, char** argv, const DoorMain& main);

// The command tail as DOS would give it: the arguments joined by single blanks.
std::string CommandTailFromArgs(int argc, char** argv);

// True when `word` (upper case) is one of the blank-separated words of the tail,
// in any case: "LOCAL" and "/FD" are asked for by words, never by a path that
// happens to hold those letters (/usr/local/..., a folder named fd).
bool TailHasWord(std::string_view tail, std::string_view word);

}  // namespace hw
