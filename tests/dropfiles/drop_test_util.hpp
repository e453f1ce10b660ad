#pragma once
// Helpers of the drop-file tests: fixtures copied into a temporary folder, the
// lines of a written file, and the clock reading the readers and writers get.
#include <string>
#include <vector>

#include "dropfiles/drop_files.hpp"
#include "support/temp_dir.hpp"
#include "support/text_lines.hpp"

namespace hwtest {

// The bytes of tests/dropfiles/fixtures/<name>.
std::string FixtureBytes(const std::string& name);
// Splits on CR LF, failing the test on a bare LF or CR (a file read with CR LF is
// written back with CR LF).
std::vector<std::string> CrLfLines(const std::string& bytes);
// Splits on any line end the way a BBS file may come (CR LF, LF).
std::vector<std::string> AnyLines(const std::string& bytes);

// 14:20:00 on 23 March 1995: after every logon time in the fixtures.
inline hw::DropContext TestContext() {
  hw::DropContext ctx;
  ctx.now = {1995, 3, 23, 14, 20, 0, 0};
  return ctx;
}

// A session whose drop file is `name` in dir, holding `bytes`.
hw::DoorSession SessionFor(const TempDir& dir, const std::string& name, const std::string& bytes);

}  // namespace hwtest
