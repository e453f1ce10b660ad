#pragma once
// The installation a test call of the real door runs in: a DOOR.SYS with LF
// line ends (the door writes CR LF, which shows the file was written back), its
// configuration file, SYSOP.CFG, one-line screens and an empty question file.
#include <string>

#include "support/temp_dir.hpp"

namespace hwtest {

void WriteLiveInstallation(const TempDir& dir, const std::string& caller, int minutes);
// Line n (1-based) of a text, its CR cut; "" past the end.
std::string NthLine(const std::string& text, size_t n);

}  // namespace hwtest
