#pragma once
// zqtool dropdump: a drop file read as the door reads it, and the session it gives.
#include <iostream>
#include <string>

namespace zqtool {

// Reads the drop file at path, or the one named by line 1 of the door configuration
// file at path when its name ends in .CFG, and prints each session field the reader
// set as "name = value" to out; for a configuration its line 1 comes first, as
// written and as the door reads it. Returns 0, or 1 with the door's message on err
// when the door could not read it, or 2 when path is no file.
int DumpDropFile(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace zqtool
