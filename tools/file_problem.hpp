#pragma once
// What is really wrong with a path the tool could not read or write, in words a
// sysop can act on ("no such folder", "is a folder"), and counted nouns.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/errors.hpp"

namespace zqtool {

// The reason a read or write of path failed with e: a folder (or a FIFO, a
// device, a link loop) where a file is wanted, a missing folder on the way, a
// missing file, or the error's own text.
std::string FileProblemText(const std::string& path, const hw::RuntimeError& e);

// Whether path's name ends in upperExtension (".CFG"), whatever its case.
bool HasExtension(const std::string& path, const std::string& upperExtension);

// "1 fault", "3 faults": n with the noun in the number it takes.
std::string Counted(size_t n, std::string_view one, std::string_view many);

}  // namespace zqtool
