/*
 * Renders a season's table as text screens with CRLF line ends, one plain and one with ANSI
 * colours. Both builders take their columns from RowText, so the layouts match, and the colour
 * codes go around its finished fields. Names and board addresses reach those fields through
 * Cp437Text, which decodes UTF-8 one code point at a time.
 */
#include "league/league_bulletin.hpp"

#include <cstdio>

#include "console/cp437.hpp"
#include "league/ftn_address.hpp"
#include "platform/name_for_others.hpp"

namespace league {

namespace {

// The next code point of UTF-8 text; malformed bytes count as U+FFFD.
char32_t NextCodePoint(const std::string& s, size_t& i) {
  // Needs i below s.size(). At least one byte is consumed, so a caller's loop ends even on
  // malformed text.
  const unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (more < 0) return 0xFFFD;
  // Keeps the lead byte's own bits: for C3 A9, more is 1, C3 & 1F gives 3, and 3 << 6 | 29 gives
  // E9.
  char32_t cp = c & (0x3F >> more);
  for (; more > 0; --more) {
    // The offending byte is not consumed: C3 41 yields U+FFFD, and the next call returns A.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = cp << 6 | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

bool Mine(const StandingRow& r, const std::string& thisBoard) {
  // An address that does not parse marks no row.
  const auto a = ParseFtnAddress(r.board), b = ParseFtnAddress(thisBoard);
  return a && b && SameNode(*a, *b);
}

struct Line {
  std::string rank, name, board, points, flag;
};

Line RowText(const StandingRow& r, const std::string& thisBoard) {
  char rank[8], points[16];
  snprintf(rank, sizeof rank, "%3d.", r.rank);
  snprintf(points, sizeof points, "%9lld", static_cast<long long>(r.total.points));
  std::string name = Cp437Text(r.total.name, 30);
  // One byte is one column in code page 437, so padding after the conversion lines the columns up;
  // padding the UTF-8 text would not.
  name.resize(30, ' ');
  std::string board = Cp437Text(r.board, 18);
  board.resize(18, ' ');
  return {rank, name, board, points,
          std::string(Mine(r, thisBoard) ? " *" : "  ") + (r.flags.empty() ? "" : " !")};
}

std::string Title(const Standings& s) {
  return "ZQ TRIVIA LEAGUE " + Cp437Text(s.league, 30) + "  season " + s.season +
         (s.final ? "  (final)" : "");
}

constexpr const char* kFootnote = "* a player of this board   ! flagged by the league coordinator";

}  // namespace

std::string Cp437Text(const std::string& utf8, size_t width) {
  std::string out;
  for (size_t i = 0; i < utf8.size() && out.size() < width;) {
    const char32_t cp = NextCodePoint(utf8, i);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else {
      const auto b = hw::UnicodeToCp437(cp);
      out += b ? static_cast<char>(*b) : '?';
    }
  }
  return hw::NameForOthers(out);
}

std::string PlainBulletin(const Standings& s, const std::string& thisBoard) {
  std::string text = "\r\n " + Title(s) + "\r\n\r\n";
  size_t n = 0;
  for (const StandingRow& r : s.players) {
    if (n++ == kBulletinRows) break;
    const Line l = RowText(r, thisBoard);
    text += " " + l.rank + " " + l.name + " " + l.board + l.points + l.flag + "\r\n";
  }
  return text + "\r\n " + kFootnote + "\r\n";
}

std::string AnsiBulletin(const Standings& s, const std::string& thisBoard) {
  std::string text = "\x1b[0m\x1b[2J\x1b[1;33m " + Title(s) + "\x1b[0m\r\n\r\n";
  size_t n = 0;
  for (const StandingRow& r : s.players) {
    if (n++ == kBulletinRows) break;
    const Line l = RowText(r, thisBoard);
    // The leading 0 in 0;36, and below in 0;37, switches off the bold left by the colour before
    // it.
    const char* colour = Mine(r, thisBoard) ? "\x1b[1;32m" : "\x1b[0;36m";
    text += std::string(" \x1b[1;37m") + l.rank + " " + colour + l.name + " \x1b[0;37m" + l.board +
            "\x1b[1;37m" + l.points + "\x1b[1;31m" + l.flag + "\x1b[0m\r\n";
  }
  return text + "\r\n\x1b[0;37m " + kFootnote + "\x1b[0m\r\n";
}

}  // namespace league
