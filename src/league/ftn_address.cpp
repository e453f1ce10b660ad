/*
 * Parses node addresses, writes them back as text and derives file names from them. The numbers
 * are range-checked only in ParseFtnAddress, so the other functions expect an address that came
 * through it.
 */
#include "league/ftn_address.hpp"

#include <cstdio>
#include <regex>

#include "league/league_error.hpp"

namespace league {

std::optional<FtnAddress> ParseFtnAddress(const std::string& text) {
  static const std::regex kForm(
      R"((\d{1,5}):(\d{1,5})/(\d{1,5})(?:\.(\d{1,5}))?(?:@([A-Za-z0-9_.-]{1,32}))?)");
  std::smatch m;
  if (!std::regex_match(text, m, kForm)) return std::nullopt;
  FtnAddress a{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]),
               m[4].matched ? std::stoi(m[4]) : 0, m[5].matched ? m[5].str() : std::string()};
  // The pattern's limit of five digits keeps stoi from overflowing; this test then turns away
  // values such as 40000. Net, node and point may be 0, the zone may not.
  if (a.zone < 1 || a.zone > 32767 || a.net > 32767 || a.node > 32767 || a.point > 32767) {
    return std::nullopt;
  }
  return a;
}

FtnAddress RequireFtnAddress(const std::string& text, const char* what) {
  auto a = ParseFtnAddress(text);
  if (!a) throw LeagueError(std::string("not an FTN address for ") + what + ": " + text);
  return *a;
}

std::string AddressText(const FtnAddress& a) {
  std::string s =
      std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point) s += "." + std::to_string(a.point);
  if (!a.domain.empty()) s += "@" + a.domain;
  return s;
}

// The point counts: 99:1/101.1 is not the same as 99:1/101.
bool SameNode(const FtnAddress& a, const FtnAddress& b) {
  return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point;
}

std::string AddressTag(const FtnAddress& a) {
  std::string s =
      std::to_string(a.zone) + "-" + std::to_string(a.net) + "-" + std::to_string(a.node);
  if (a.point) s += "-" + std::to_string(a.point);
  return s;
}

// Numbers are in hex. With default zone 1 and outbound "out", 2:5/300 gives out.002/0005012c, and
// its point 3 gives out.002/0005012c.pnt/00000003.
std::string FlowBase(const std::string& outbound, int defaultZone, const FtnAddress& a) {
  char name[32];
  std::string dir = outbound;
  if (a.zone != defaultZone) {
    snprintf(name, sizeof name, ".%03x", a.zone);
    dir += name;
  }
  snprintf(name, sizeof name, "/%04x%04x", a.net, a.node);
  dir += name;
  if (a.point == 0) return dir;
  snprintf(name, sizeof name, ".pnt/%08x", a.point);
  return dir + name;
}

}  // namespace league
