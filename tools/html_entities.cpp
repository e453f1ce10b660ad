/*
 * Replaces HTML character references in one left-to-right pass, copying the text between them
 * unchanged. Each ampersand is paired with the next semicolon; if the pair is too long, or holds
 * more than letters and digits after an optional '#', the ampersand is plain text and the scan
 * goes on just after it. Other pairs go to the numeric parser or the name tables, and one that
 * neither resolves is copied as written and reported. Output is not scanned again, so "&amp;lt;"
 * becomes "&lt;" and not "<".
 */
#include "html_entities.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>

#include "console/cp437.hpp"

namespace zqtool {
namespace {

// The names of U+00A0 to U+00FF, in order.
constexpr std::string_view kLatin1Names[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};
// The code point comes from the position alone: "Eacute" at index 41 gives 0xA0 + 41 = U+00C9. A
// missing name would shift all those after it.
static_assert(std::size(kLatin1Names) == 96);

// Greek letters: capitals from U+0391, small from U+03B1 (U+03A2 has no capital).
constexpr std::string_view kGreekNames[] = {
    "alpha", "beta",   "gamma",   "delta", "epsilon", "zeta",    "eta",   "theta", "iota",
    "kappa", "lambda", "mu",      "nu",    "xi",      "omicron", "pi",    "rho",   "sigmaf",
    "sigma", "tau",    "upsilon", "phi",   "chi",     "psi",     "omega",
};

struct Named {
  std::string_view name;
  char32_t codePoint;
};

constexpr Named kOtherNames[] = {
    {"quot", U'"'},      {"amp", U'&'},       {"apos", U'\''},       {"lt", U'<'},
    {"gt", U'>'},        {"ndash", U'–'},     {"mdash", U'—'},       {"lsquo", U'‘'},
    {"rsquo", U'’'},     {"sbquo", U'‚'},     {"ldquo", U'“'},       {"rdquo", U'”'},
    {"bdquo", U'„'},     {"hellip", U'…'},    {"bull", U'•'},        {"trade", U'™'},
    {"euro", U'€'},      {"minus", U'−'},     {"prime", U'′'},       {"Prime", U'″'},
    {"lsaquo", U'‹'},    {"rsaquo", U'›'},    {"OElig", U'Œ'},       {"oelig", U'œ'},
    {"Scaron", U'Š'},    {"scaron", U'š'},    {"Zcaron", U'Ž'},      {"zcaron", U'ž'},
    {"Yuml", U'Ÿ'},      {"fnof", U'ƒ'},      {"circ", U'ˆ'},        {"tilde", U'˜'},
    {"ensp", U'\u2002'}, {"emsp", U'\u2003'}, {"thinsp", U'\u2009'}, {"zwnj", U'\u200C'},
    {"zwj", U'\u200D'},  {"larr", U'←'},      {"rarr", U'→'},        {"infin", U'∞'},
    {"le", U'≤'},        {"ge", U'≥'},        {"ne", U'≠'},          {"asymp", U'≈'},
    {"radic", U'√'},     {"sum", U'∑'},       {"equiv", U'≡'},       {"dagger", U'†'},
};

// Names are compared with their case, since "Eacute" and "eacute" are different letters.
std::optional<char32_t> NamedCodePoint(std::string_view name) {
  for (size_t i = 0; i < std::size(kLatin1Names); ++i) {
    if (kLatin1Names[i] == name) return static_cast<char32_t>(0xA0 + i);
  }
  for (size_t i = 0; i < std::size(kGreekNames); ++i) {
    // "sigmaf" fills index 17 (U+03C2), so the names after it keep one index for both alphabets:
    // "Sigma" is 0x391 + 18 = U+03A3. The size test below comes before name[0], so an empty name
    // is not indexed.
    const std::string_view small = kGreekNames[i];
    if (small == name) return static_cast<char32_t>(0x3B1 + i);
    // Capitals are the same names with a capital first letter; final sigma has none.
    if (small != "sigmaf" && name.size() == small.size() && name[0] == small[0] - 'a' + 'A' &&
        name.substr(1) == small.substr(1)) {
      return static_cast<char32_t>(0x391 + i);
    }
  }
  for (const Named& n : kOtherNames) {
    if (n.name == name) return n.codePoint;
  }
  return std::nullopt;
}

// Takes the body after its '#'. "039" is read in base 10 and gives 39, the apostrophe; "x2019" is
// read in base 16.
std::optional<char32_t> NumericCodePoint(std::string_view digits) {
  int base = 10;
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // from_chars stops at the first character that does not fit, so end is checked too: "12ab" would
  // otherwise pass as 12. A value beyond 32 bits shows up in ec.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  // Surrogates and values above U+10FFFF have no valid UTF-8 form, and zero would put a NUL in the
  // text.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(value);
}

bool LooksLikeReference(std::string_view body) {
  if (!body.empty() && body[0] == '#') body.remove_prefix(1);
  return !body.empty() && std::all_of(body.begin(), body.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

}  // namespace

std::string DecodeHtmlEntities(std::string_view text, std::vector<std::string>& unknown) {
  constexpr size_t kLongestReference = 10;
  std::string out;
  size_t p = 0;
  while (p < text.size()) {
    const size_t amp = text.find('&', p);
    out.append(text.substr(p, amp == std::string_view::npos ? std::string_view::npos : amp - p));
    if (amp == std::string_view::npos) break;
    const size_t semi = text.find(';', amp);
    // The body may have 10 characters, a '#' included; semi - amp counts the ampersand as well,
    // hence the + 1.
    if (semi == std::string_view::npos || semi - amp > kLongestReference + 1) {
      out += '&';
      p = amp + 1;
      continue;
    }
    const std::string_view body = text.substr(amp + 1, semi - amp - 1);
    if (!LooksLikeReference(body)) {  // a plain "&", as in "Tom & Jerry"
      out += '&';
      // Only the ampersand is passed, because a real reference may begin before that semicolon: in
      // "AT&T &eacute;" the first body is "T &eacute", and the second ampersand is still decoded.
      p = amp + 1;
      continue;
    }
    const std::optional<char32_t> cp =
        !body.empty() && body[0] == '#' ? NumericCodePoint(body.substr(1)) : NamedCodePoint(body);
    if (cp) {
      hw::AppendUtf8(out, *cp);
    } else {
      out.append(text.substr(amp, semi - amp + 1));
      unknown.emplace_back(text.substr(amp, semi - amp + 1));
    }
    p = semi + 1;
  }
  return out;
}

}  // namespace zqtool
