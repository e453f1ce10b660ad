/*
 * Turns snapshots and standings into signed JSON files and back. Writing goes through ToJson and
 * then Seal. Reading starts with OpenEnvelope, whose signer field lets the caller choose a public
 * key; VerifiedPayload then checks the signature and parses the payload, and SnapshotFromJson or
 * StandingsFromJson checks its fields while building the struct. The readers share the small typed
 * getters, which report a bad field as LeagueError.
 */
#include "league/league_format.hpp"

#include "league/league_error.hpp"
#include "league/season.hpp"
#include "league/signature.hpp"

namespace league {

using nlohmann::json;

namespace {

// The result refers into j, so j must outlive it. A j that is not an object has nothing to find
// and fails as a missing field.
const json& Field(const json& j, const char* key, json::value_t type) {
  const auto it = j.find(key);
  if (it == j.end()) throw LeagueError(std::string("no field ") + key);
  // The parser stores 7 as unsigned and -7 as signed, so comparing exact types would refuse one of
  // them. Either integer form passes; 7.0 is a float and does not.
  const bool number =
      type == json::value_t::number_unsigned || type == json::value_t::number_integer;
  if (number ? !it->is_number_integer() : it->type() != type) {
    throw LeagueError(std::string("field ") + key + " has the wrong type");
  }
  return *it;
}

std::string Text(const json& j, const char* key) {
  return Field(j, key, json::value_t::string).get<std::string>();
}

int64_t Number(const json& j, const char* key) {
  const json& v = Field(j, key, json::value_t::number_integer);
  // Without this, 9223372036854775808 would turn negative in the conversion to int64_t.
  if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t{INT64_MAX}) {
    throw LeagueError(std::string("field ") + key + " is out of range");
  }
  return v.get<int64_t>();
}

uint64_t Count(const json& j, const char* key) {
  // Going through Number also caps a count at INT64_MAX, although the result is unsigned.
  const int64_t v = Number(j, key);
  if (v < 0) throw LeagueError(std::string("field ") + key + " is negative");
  return static_cast<uint64_t>(v);
}

std::vector<std::string> Flags(const json& j) {
  std::vector<std::string> flags;
  for (const json& f : Field(j, "flags", json::value_t::array)) {
    if (!f.is_string()) throw LeagueError("a flag is not a text");
    flags.push_back(f.get<std::string>());
  }
  return flags;
}

// The fields every payload holds: version, kind, league, season.
void CheckHead(const json& j, const char* kind) {
  if (!j.is_object()) throw LeagueError("the payload is not an object");
  // The version is compared before the remaining fields, so a file in another format is reported
  // as that and not as lacking some field.
  if (Number(j, "version") != kFormatVersion) throw LeagueError("another format version");
  if (Text(j, "kind") != kind) throw LeagueError(std::string("not a ") + kind);
  if (Text(j, "league").empty()) throw LeagueError("no league id");
  if (!IsSeason(Text(j, "season"))) throw LeagueError("not a season: " + Text(j, "season"));
}

json Head(const char* kind, const std::string& leagueId, const std::string& season) {
  return {{"version", kFormatVersion}, {"kind", kind}, {"league", leagueId}, {"season", season}};
}

json TotalJson(const PlayerTotal& p) {
  return {{"name", p.name}, {"points", p.points}, {"answered", p.answered}, {"rounds", p.rounds}};
}

// Fields beyond these four are ignored, which lets StandingsFromJson pass a whole standings row
// that also holds rank, board and flags.
PlayerTotal TotalFrom(const json& j) {
  if (!j.is_object()) throw LeagueError("a player is not an object");
  return {Text(j, "name"), Number(j, "points"), Number(j, "answered"), Number(j, "rounds")};
}

}  // namespace

json ToJson(const Snapshot& s) {
  json j = Head(kSnapshotKind, s.league, s.season);
  j["board"] = s.board;
  j["seq"] = s.seq;
  j["made"] = s.made;
  j["standings_seq"] = s.standingsSeq;
  // Set even when there are no players: an empty table must write [], because the reader refuses a
  // file without the field.
  j["players"] = json::array();
  for (const auto& p : s.players) j["players"].push_back(TotalJson(p));
  return j;
}

json ToJson(const Standings& s) {
  json j = Head(kStandingsKind, s.league, s.season);
  j["seq"] = s.seq;
  j["made"] = s.made;
  j["final"] = s.final;
  j["players_total"] = s.playersTotal;
  j["boards"] = json::array();
  for (const auto& b : s.boards) {
    j["boards"].push_back(
        {{"board", b.board}, {"seq", b.seq}, {"made", b.made}, {"flags", b.flags}});
  }
  j["players"] = json::array();
  for (const auto& r : s.players) {
    json row = TotalJson(r.total);
    row["rank"] = r.rank;
    row["board"] = r.board;
    row["flags"] = r.flags;
    j["players"].push_back(row);
  }
  return j;
}

Snapshot SnapshotFromJson(const json& j) {
  CheckHead(j, kSnapshotKind);
  // The values follow the member order of Snapshot. Swapping two of the same type, such as league
  // and board, would still compile and mix them up silently.
  Snapshot s{Text(j, "league"),
             Text(j, "season"),
             Text(j, "board"),
             Count(j, "seq"),
             Number(j, "made"),
             Count(j, "standings_seq"),
             {}};
  for (const json& p : Field(j, "players", json::value_t::array)) s.players.push_back(TotalFrom(p));
  return s;
}

Standings StandingsFromJson(const json& j) {
  CheckHead(j, kStandingsKind);
  Standings s{Text(j, "league"),
              Text(j, "season"),
              Count(j, "seq"),
              Number(j, "made"),
              Field(j, "final", json::value_t::boolean).get<bool>(),
              {},
              {}};
  for (const json& b : Field(j, "boards", json::value_t::array)) {
    if (!b.is_object()) throw LeagueError("a board is not an object");
    s.boards.push_back({Text(b, "board"), Count(b, "seq"), Number(b, "made"), Flags(b)});
  }
  for (const json& p : Field(j, "players", json::value_t::array)) {
    s.players.push_back(
        {static_cast<int>(Count(p, "rank")), Text(p, "board"), TotalFrom(p), Flags(p)});
  }
  return s;
}

std::string Seal(const std::string& kind, const std::string& signer, const json& payload,
                 const std::string& secretHex) {
  // The signature covers this exact text, which travels as a JSON string inside the envelope.
  // Nesting it as an object would leave the reader to reproduce the same bytes before it could
  // verify them.
  const std::string text = payload.dump();
  json e = {{"zqleague", kFormatVersion},
            {"kind", kind},
            {"signer", signer},
            {"payload", text},
            {"signature", Sign(text, secretHex)}};
  std::string bytes = e.dump() + "\n";
  // Measured on the finished envelope, where escaping has made the payload longer: each quote in
  // it takes two bytes. Nothing is cut to fit; the caller gets the error.
  if (bytes.size() > kMaxFileBytes) throw LeagueError("the file would be over 1 MiB");
  return bytes;
}

Envelope OpenEnvelope(std::string_view bytes) {
  if (bytes.size() > kMaxFileBytes) throw LeagueError("over 1 MiB");
  // With exceptions off, bad JSON comes back as a discarded value, so the caller sees LeagueError
  // and not the library's own exception.
  const json e = json::parse(bytes, nullptr, false);
  if (e.is_discarded() || !e.is_object()) throw LeagueError("not a JSON object");
  if (Number(e, "zqleague") != kFormatVersion) throw LeagueError("another format version");
  return {Text(e, "kind"), Text(e, "signer"), Text(e, "payload"), Text(e, "signature")};
}

json VerifiedPayload(const Envelope& e, const std::string& publicHex) {
  // Checked on the raw text before parsing, so a payload whose signature fails is never
  // interpreted.
  if (!Verify(e.payload, e.signature, publicHex)) throw LeagueError("the signature does not hold");
  json j = json::parse(e.payload, nullptr, false);
  if (j.is_discarded()) throw LeagueError("the payload is not JSON");
  // The envelope's kind lies outside the signed text, so it must match the signed one: a snapshot
  // payload labelled standings is refused. Testing contains first keeps operator[] from inserting
  // a null kind.
  if (!j.is_object() || !j.contains("kind") || j["kind"] != e.kind) {
    throw LeagueError("the payload's kind differs from the envelope's");
  }
  return j;
}

}  // namespace league
