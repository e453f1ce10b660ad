#pragma once
// The web folder: the page and its JSON files written where the sysop's web
// server serves them, every file by temporary file and rename so that a reader
// never gets half of one.
#include <optional>
#include <string>
#include <vector>

#include "dropfiles/door_session.hpp"
#include "web/web_league.hpp"
#include "web/web_page.hpp"

namespace zq {

// The folder the door writes the page to after every top-ten rewrite; unset or
// empty, the door writes none.
inline constexpr const char* kWebDirSetting = "HATCHWORK_WEB_DIR";

// Where Debian's fonts-pc puts the font the page uses.
inline constexpr const char* kPcFontSource = "/usr/share/fonts/pc/Px_IBM_VGA8.ttf";

// top10.json; league.json when a league is joined from the current folder and
// its standings pass check (ReadJoinedLeague); index.html with the nodes the
// folder's nodes.json lists (when it is there and readable) and those
// standings; then the PC font when the folder lacks it. Throws the RuntimeError
// of the first file that cannot be written; the files before it stay written.
void WriteWebFolder(const std::string& dir, WebBoard board, const StandingsCheck& check);
// nodes.json and index.html for a new list of running doors (the live view).
void WriteWebNodes(const std::string& dir, WebBoard board, const std::vector<WebNode>& nodes,
                   const StandingsCheck& check);

// The running doors a nodes.json lists; nullopt when it is missing or is not
// one this writer made.
std::optional<std::vector<WebNode>> ReadWebNodes(const std::string& path);
// The door's side, called after the top ten is rewritten: when the sysop named
// a web folder, the page is written there (with the league's standings as
// zqtool's toss checked and kept them). A folder that cannot be written
// costs the call nothing: one line goes to the system log (once per process)
// and the call goes on as it was.
void PublishTopTen(const hw::DoorSession& session, const TopTenTable& table,
                   const hw::LocalTime& now);

}  // namespace zq
