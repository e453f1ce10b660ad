#pragma once
// FidoNet-technology addresses (zone:net/node[.point][@domain]) as binkd writes
// them, and the names the BinkleyTerm-style outbound gives a node's files.
#include <optional>
#include <string>

namespace league {

struct FtnAddress {
  int zone = 0, net = 0, node = 0, point = 0;
  std::string domain;  // may be empty
};

std::optional<FtnAddress> ParseFtnAddress(const std::string& text);
// The address, or LeagueError naming what it was for.
FtnAddress RequireFtnAddress(const std::string& text, const char* what);
// zone:net/node[.point] and @domain when known.
std::string AddressText(const FtnAddress& a);
// The same node, whatever domain either names (binkd's *A0 may leave it out).
bool SameNode(const FtnAddress& a, const FtnAddress& b);
// A name fit for a file: 99-1-101 (and -p for a point).
std::string AddressTag(const FtnAddress& a);
// The base path of the node's flow files in a domain's outbound: out/NNNNnnnn,
// out.ZZZ/ for another zone than the default, NNNNnnnn.pnt/0000pppp for a point.
std::string FlowBase(const std::string& outbound, int defaultZone, const FtnAddress& a);

}  // namespace league
