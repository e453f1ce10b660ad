/*
 * Declares the entry point of the league commands and carries their help text, so a caller can run
 * a command or show its usage with this header alone.
 */
#pragma once
// zqtool league: a member board's commands (join, send, toss, status, doctor)
// and the coordinator's (hub init, queue, toss, roster).
#include <string>
#include <vector>

namespace zqtool {

// args[0] is "league". Returns the exit status.
int RunLeague(const std::vector<std::string>& args);

// A raw string: line breaks and leading spaces are shown as typed, so the layout here is the
// layout on screen. Nothing ties the text to the parser, so a change to an option or command in
// league_cli.cpp has to be made here by hand as well. The rule about LEAGUE.CFG holds for the
// board's commands; hub queue, toss and roster fall back to the current folder when --dir is left
// out.
inline constexpr const char* kLeagueHelp = R"(  A board:
    league join --dir DIR --league ID --address A --hub H --hub-key KEY
        (--filebox DIR | --outbound DIR [--zone Z]) --inbound DIR
        [--binkd-conf FILE] [--binkd PROGRAM] [--bulletin-copy PATH]...
      makes DIR the league folder (a key pair, league.conf), writes LEAGUE.CFG
      in the current folder (the door's) naming it, prints this board's public
      key for the coordinator and the binkd lines to add.
    league send [--dir DIR] [--poll]
      this season's table from LEAGUE.LOG as one numbered snapshot, handed to
      binkd; --poll calls the hub, says whether the snapshot left, and tosses
      what came back (polling once more when the hub answers at once).
    league toss [--dir DIR]
      takes standings from the inbound: league.json and the bulletins
      ZQLEAGUE.BLT and ZQLEAGUEG.BLT, copied where the settings say.
    league status [--dir DIR]
      settings, sequence numbers, what waits to leave.
    league doctor [--dir DIR] [--poll]
      checks the settings, folders and binkd lines.
  The league folder is DIR, or the one LEAGUE.CFG in the current folder names.
  The coordinator:
    league hub init --dir DIR --league ID --address A --outbound DIR
        --inbound DIR [--zone Z] [--grace-days N] [--stale-bsy SECONDS]
    league hub queue --dir DIR [--toss] FILE ADDRESS SECURE
      binkd's exec hook (*F *A0 *P); --toss at once.
    league hub toss --dir DIR
      merges the newest snapshots, queues standings.
    league hub roster --dir DIR [add ADDRESS KEY [--crash] | suspend ADDRESS |
        resume ADDRESS | drop ADDRESS | drop-player ADDRESS NAME]
)";

}  // namespace zqtool
