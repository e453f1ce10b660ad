#pragma once
// zqtool monitor: the nodes whose doors are running, and the console of one of
// them live in the sysop's terminal.
#include <iosfwd>
#include <vector>

#include "monitor/monitor_protocol.hpp"
#include "monitor/node_protocol.hpp"

namespace zqtool {

// The status of every node whose door answers on its monitor socket, in node order.
std::vector<hw::NodeStatus> RunningNodes();
// What the doors that serve the live nodes say their callers are doing, in
// node order; a door that has not answered within patienceMs is left out.
std::vector<hw::NodePresence> AskPresences(int patienceMs);
// One line per running node: node, caller, minutes left, line, minutes in the door.
int ListMonitoredNodes(std::ostream& out, std::ostream& err);
// Shows the node's local screen and status rows and sends the sysop's keys
// until Ctrl-] (or the call ends).
int AttachToNode(int node, std::ostream& err);

}  // namespace zqtool
