#include "game/sysop_cfg.hpp"

#include <algorithm>

#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace zq {

std::vector<std::string> ReadSysopCfg(size_t count) {
  std::vector<std::string> lines = hw::ReadTextLines(kSysopCfgName, count);
  // Lines 1 and 2 name the bulletin copies and must be there (empty is allowed:
  // no copy); the lines after them are unused, so sysops often leave them out.
  const size_t needed = std::min(count, kSysopCfgNeededLines);
  if (lines.size() < needed) {
    throw hw::RuntimeError(hw::kErrInputPastEnd, 0,
                           std::string(kSysopCfgName) + " line " +
                               std::to_string(lines.size() + 1) + ": missing (" +
                               kSysopCfgLineUse[lines.size()] + ")");
  }
  lines.resize(count);
  return lines;
}

}  // namespace zq
