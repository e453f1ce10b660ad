#pragma once
// What the league's files and commands refuse, as a message for the log.
#include <stdexcept>
#include <string>

namespace league {

struct LeagueError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace league
