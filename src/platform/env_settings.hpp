#pragma once
// Settings the sysop or the host gives the door through its environment.
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

namespace hw {

// The setting's value, or fallback where it is unset or empty.
inline std::string SettingOr(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

// Whether the setting is set to exactly value.
inline bool SettingIs(const char* name, std::string_view value) {
  const char* set = std::getenv(name);
  return set != nullptr && set == value;
}

// A setting in milliseconds, 0 to limitMs; fallbackMs when it is unset or not a
// plain whole number.
inline int MsSetting(const char* name, int fallbackMs, int limitMs) {
  const char* value = std::getenv(name);
  if (value == nullptr) return fallbackMs;
  const std::string_view text(value);
  int ms = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (ec != std::errc() || end != text.data() + text.size() || ms < 0 || ms > limitMs) {
    return fallbackMs;
  }
  return ms;
}

// HATCHWORK_COM<n>: which line stands for the drop file's COMn ("stdio", "fd:N"
// or a device path). The serial layer opens it; the program start-up and the
// DOOR32.SYS reader only need to know what it says.
inline std::string ComPortSettingName(int port) { return "HATCHWORK_COM" + std::to_string(port); }

// Its value, nullptr when it is unset.
inline const char* ComPortSetting(int port) {
  return std::getenv(ComPortSettingName(port).c_str());
}

}  // namespace hw
