#pragma once
// zqtool monitor: the nodes whose doors are running, and the console of one of
// them live in the sysop's terminal.
#include <iosfwd>
#include <vector>

#include "monitor/monitor_protocol.hpp"

namespace zqtool {

// The status of every node whose door answers on its monitor socket, in node order.
std::vector<hw::NodeStatus> RunningNodes();
// One line per running node: node, caller, minutes left, line, minutes in the door.
int ListMonitoredNodes(std::ostream& out, std::ostream& err);
// Shows the node's local screen and status rows and sends the sysop's keys
// until Ctrl-] (or the call ends).
int AttachToNode(int node, std::ostream& err);

}  // namespace zqtool
