#pragma once
// HATCHWORK_COM<n>: which line stands for the drop file's COMn ("stdio", "fd:N"
// or a device path). The serial layer opens it; the program start-up and the
// DOOR32.SYS reader only need to know what it says.
#include <cstdlib>
#include <string>

namespace hw {

inline std::string ComPortSettingName(int port) { return "HATCHWORK_COM" + std::to_string(port); }

// The setting's value, nullptr when it is unset.
inline const char* ComPortSetting(int port) {
  return std::getenv(ComPortSettingName(port).c_str());
}

}  // namespace hw
