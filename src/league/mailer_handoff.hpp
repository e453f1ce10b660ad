#pragma once
// Handing league files to binkd, the way binkd takes them: a filebox (every
// non-dot file of a node's folder is sent and then deleted) or the
// BinkleyTerm-style outbound (a "^path" line in the node's flow file, added
// under the node's .bsy). Neither waits for anyone: a node busy with another
// program's .bsy is left to the next sweep.
#include <cstdint>
#include <string>
#include <vector>

namespace league {

// The flow-file letter: 'c' crash (sent at once), 'h' hold (fetched by the
// node), 'f' normal.
using Flavour = char;

// Writes the file as .name (fsync) and renames it to name, so binkd never sends
// half of it.
void PutInFilebox(const std::string& filebox, const std::string& name, const std::string& bytes);

// Every file of spool that no flow file of flowBase lists yet (a busy node, a
// program killed between writing the file and listing it) is listed now. Returns
// the paths still left out (the node is busy). The flow file is written under
// flowBase.bsy made with O_CREAT|O_EXCL; a .bsy untouched for staleSeconds (a
// mailer killed in a session: binkd touches the flags of live ones) is taken
// away first, when staleSeconds is not 0.
std::vector<std::string> SweepIntoFlow(const std::string& spool, const std::string& flowBase,
                                       Flavour flavour, int64_t staleSeconds = 0);

// Whether any flow file of flowBase still lists path: binkd has not sent it.
bool StillListed(const std::string& flowBase, const std::string& path);

}  // namespace league
