#pragma once
// The door's console served to monitors (zqtool monitor) on the node's socket.
#include "screen/door.hpp"

namespace hw {

// Once the node is known: listens on the node's monitor socket and puts the
// monitors beside the sysop's terminal. A node that cannot be served (folder
// not ours, another door live on the socket) runs on without monitors.
void ServeMonitors(Door& door);

}  // namespace hw
