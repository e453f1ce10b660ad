#pragma once
// A PCBoard node folder as the BBS leaves it for a door: PCBOARD.SYS (with
// the 16 bytes newer versions add past the record), PCBOARD.DAT naming the user
// file, and a user file of three 400-byte records; the caller is record 2.
// Bytes the door does not use hold a pattern, so a test sees any it touches.
#include <string>

#include "support/temp_dir.hpp"

namespace hwtest {

struct PcboardNode {
  std::string pcboardSys;  // 144 bytes
  std::string userFile;    // 3 x 400 bytes
  std::string pcboardDat;  // 119 lines
};

// connect: the 5-byte connect-rate field; sysopLine78: PCBOARD.DAT line 78.
PcboardNode MakePcboardNode(const TempDir& dir, const std::string& connect = "9600 ",
                            const std::string& sysopLine78 = "0");
// Writes the three files into dir (PCBOARD.SYS, PCBOARD.DAT, USERS).
void WritePcboardNode(const TempDir& dir, const PcboardNode& node);

}  // namespace hwtest
