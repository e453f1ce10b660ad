#pragma once
// zqtool web: the board's page and JSON files written to a web folder from the
// top ten of the door's folder, once or (the live view) whenever a door starts
// or ends.
#include <iosfwd>
#include <optional>
#include <string>

namespace zqtool {

// boardName is UTF-8 (the sysop's terminal); without it the name the folder's
// top10.json carries is kept. watch runs until a signal stops it.
int WebCommand(const std::string& dir, const std::optional<std::string>& boardName, bool watch,
               std::ostream& out, std::ostream& err);

}  // namespace zqtool
