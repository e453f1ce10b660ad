#pragma once
// The system log, for what the door must record when its own log files cannot
// be written (a full disk, a read-only installation) and nobody watches its
// screen. Sent to the syslog socket as facility user, with the ident and the
// process id; nothing ever goes to the caller's line.
#include <string_view>

namespace hw {

// The socket the lines go to: /dev/log, or what HATCHWORK_SYSLOG_SOCKET names
// (for tests, which read the lines back from a socket of their own).
inline constexpr const char* kSyslogSocketSetting = "HATCHWORK_SYSLOG_SOCKET";

// Sends one line at priority "error" as "ident[pid]: line". False when no
// system log took it.
bool SendToSystemLog(std::string_view ident, std::string_view line);

}  // namespace hw
