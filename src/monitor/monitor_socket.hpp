#pragma once
// Where a door's monitor socket lives and how it is opened: one UNIX-domain
// socket per node in a folder of the installation that only the door's user can
// enter, and only the door's own user (or root) is let in.
#include <string>
#include <vector>

namespace hw {

// The monitor folder: HATCHWORK_MONITOR_DIR when set, else "monitor" in the
// installation (the current folder).
std::string MonitorFolder();
std::string MonitorSocketPath(const std::string& folder, int node);

// Creates the folder (0700) when missing and binds the node's socket (0600),
// replacing a socket left by a door that is gone. -1 with the reason in *why
// when the node cannot be served: the folder is not a directory of this user,
// another door is live on the socket, the path is too long.
int ListenForMonitors(const std::string& folder, int node, std::string* why);

// True when the peer of a connected UNIX socket runs as this process's user or
// as root (SO_PEERCRED: the credentials it had when it connected).
bool PeerMayMonitor(int fd);

// What keeps a monitor from trusting the folder: empty when it is a real
// directory of this user or root, closed to everyone else, and readable by us;
// else what is wrong, in the sysop's words.
std::string MonitorFolderProblem(const std::string& folder);
// The same for a node's socket, connected on fd: the file belongs to this user
// or root, and so does the process that serves it (SO_PEERCRED). Empty when so.
std::string MonitorServerProblem(const std::string& path, int fd);

// A connected, blocking socket to the path; -1 with errno set when it fails.
int ConnectToMonitorSocket(const std::string& path);

// The node numbers whose sockets are in the folder, in order (live or not).
std::vector<int> MonitorSocketNodes(const std::string& folder);

// The live nodes' socket, beside the monitor socket in the same folder under
// the same rules: SOCK_SEQPACKET, one message a packet (node_protocol.hpp).
std::string PeerSocketPath(const std::string& folder, int node);
int ListenForPeers(const std::string& folder, int node, std::string* why);
// Non-blocking: a node whose backlog is full is not waited for.
int ConnectToPeerSocket(const std::string& path);
// The node's peer socket removed when nobody answers on it (a killed door's).
void RemoveStalePeerSocket(const std::string& folder, int node);
std::vector<int> PeerSocketNodes(const std::string& folder);

}  // namespace hw
