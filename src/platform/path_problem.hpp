#pragma once
// What is wrong with a path that should name a regular file, in words a sysop
// can act on: the door's error reports and the sysop's tool say it the same way.
#include <string>
#include <string_view>

namespace hw {

inline constexpr const char* kNoSuchFile = "no such file";
inline constexpr const char* kIsAFolder = "is a folder";
inline constexpr const char* kNotARegularFile = "is not a regular file";
inline constexpr const char* kTooManyLinks = "too many links";

// Empty when the DOS-style name leads to a regular file (through any links);
// otherwise "no such file", "no such folder DIR", "is a folder", "is not a
// regular file" (a FIFO, a device, a socket), "too many links" (a loop), or
// what the system said.
std::string PathProblem(std::string_view dosName);

}  // namespace hw
