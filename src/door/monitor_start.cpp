#include "door/monitor_start.hpp"

#include <memory>
#include <string>

#include "door/call_log.hpp"
#include "monitor/monitor_socket.hpp"
#include "monitor/monitor_terminal.hpp"

namespace hw {

void ServeMonitors(Door& door) {
  const int node = door.session.nodeNumber > 0 ? door.session.nodeNumber : 1;
  const std::string folder = MonitorFolder();
  std::string why;
  const int fd = ListenForMonitors(folder, node, &why);
  if (fd < 0) {
    // A door never writes to standard error; the call log says why.
    door.monitorRefusal = why;
    return;
  }
  // The fields as the status line last computed them (every 30 s and on keys).
  auto status = [&door, node] {
    const DoorSession& s = door.session;
    return NodeStatus{.node = node,
                      .caller = s.userName,
                      .minutesLeft = s.minutesRemaining,
                      .line = CallerLineName(s, LineNameForm::kShort),
                      .minutesInDoor = s.minutesInDoor,
                      .duelNode = door.duelNode};
  };
  door.local.WrapTerminal([&](std::unique_ptr<LocalTerminal> inner) {
    return std::make_unique<MonitorTerminal>(std::move(inner), fd, MonitorSocketPath(folder, node),
                                             status);
  });
}

}  // namespace hw
