#include "game/sysop_cfg.hpp"

#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace zq {

std::vector<std::string> ReadSysopCfg(size_t count) {
  std::vector<std::string> lines = hw::ReadTextLines(kSysopCfgName, count);
  if (lines.size() < count) throw hw::RuntimeError(hw::kErrInputPastEnd);
  return lines;
}

}  // namespace zq
