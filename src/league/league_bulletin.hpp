#pragma once
// The league bulletins a board shows (like ZQKWZ1.BLT and ZQKWZ1G.BLT for the
// top ten): the season's table in code page 437, plain and in ANSI colours,
// this board's players marked.
#include <string>

#include "league/league_format.hpp"

namespace league {

inline constexpr const char* kPlainBulletin = "ZQLEAGUE.BLT";
inline constexpr const char* kAnsiBulletin = "ZQLEAGUEG.BLT";
// Rows shown: a screen file the door pages through.
inline constexpr size_t kBulletinRows = 100;

std::string PlainBulletin(const Standings& s, const std::string& thisBoard);
std::string AnsiBulletin(const Standings& s, const std::string& thisBoard);
// UTF-8 text in code page 437 ('?' for what it lacks), cut to width bytes.
std::string Cp437Text(const std::string& utf8, size_t width);

}  // namespace league
