#include "web/web_folder.hpp"

#include <cstdint>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>

#include "console/charset.hpp"
#include "platform/env_settings.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/system_log.hpp"

namespace zq {

namespace {

constexpr const char* kSyslogIdent = "zqtrivia";
// The files this page reads back are small; anything larger is not one of them.
constexpr uint64_t kMaxReadBackBytes = 1 << 20;

std::string InFolder(const std::string& dir, const char* file) {
  return dir.empty() || dir.back() == '/' ? dir + file : dir + "/" + file;
}

// A JSON file of the folder, nullopt when missing, too large or not JSON.
std::optional<nlohmann::json> ReadJson(const std::string& path) {
  const std::optional<uint64_t> length = hw::FileLength(path);
  if (!length || *length > kMaxReadBackBytes) return std::nullopt;
  try {
    nlohmann::json doc = nlohmann::json::parse(hw::ReadWholeFile(path), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// UTF-8 text back to the CP437 the page's builders take; what the code page
// lacks is dropped.
std::string Cp437FromUtf8(const std::string& text) {
  std::string out;
  hw::Utf8Decoder().Append(text, out);
  return out;
}

void CopyFontWhenMissing(const std::string& dir) {
  const std::string font = InFolder(dir, kWebFontFile);
  if (hw::FileLength(font) || !hw::FileLength(kPcFontSource)) return;
  hw::WriteFileAtomic(font, hw::ReadWholeFile(kPcFontSource));
}

std::string FailureText(const std::exception& e) {
  const auto* runtime = dynamic_cast<const hw::RuntimeError*>(&e);
  if (runtime == nullptr) return e.what();
  std::string text = "error " + std::to_string(runtime->number);
  return runtime->detail.empty() ? text : text + ": " + runtime->detail;
}

// The member of an object when it is there and of the type asked for. The file
// is read from a folder others may write: a lookup never assumes a member (the
// library's const operator[] has no answer for a missing one).
const nlohmann::json* Member(const nlohmann::json& object, const char* key,
                             bool (nlohmann::json::*isType)() const noexcept) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it != object.end() && ((*it).*isType)() ? &*it : nullptr;
}

std::optional<int> IntMember(const nlohmann::json& object, const char* key) {
  const nlohmann::json* n = Member(object, key, &nlohmann::json::is_number_integer);
  if (n == nullptr) return std::nullopt;
  // Positive numbers are read as unsigned, negative ones as signed.
  if (n->is_number_unsigned()) {
    const uint64_t value = n->get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(value);
  }
  const int64_t value = n->get<int64_t>();
  if (value < std::numeric_limits<int>::min()) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::optional<std::vector<WebNode>> ReadWebNodes(const std::string& path) {
  const std::optional<nlohmann::json> doc = ReadJson(path);
  if (!doc) return std::nullopt;
  const nlohmann::json* format = Member(*doc, "format", &nlohmann::json::is_string);
  const nlohmann::json* list = Member(*doc, "nodes", &nlohmann::json::is_array);
  if (format == nullptr || *format != "zqtrivia-nodes" || list == nullptr) return std::nullopt;
  std::vector<WebNode> nodes;
  for (const nlohmann::json& n : *list) {
    const std::optional<int> node = IntMember(n, "node");
    const nlohmann::json* caller = Member(n, "caller", &nlohmann::json::is_string);
    if (!node || caller == nullptr) continue;
    nodes.push_back({*node, Cp437FromUtf8(caller->get<std::string>()),
                     IntMember(n, "minutes_in_door").value_or(0)});
  }
  return nodes;
}

std::optional<std::string> LeagueSectionHtml(const std::string& path) {
  // The league's standings file has no settled form yet: until it has, the page
  // leaves the section out rather than guess at its fields. This is the one
  // place that turns league.json into the page's league section.
  (void)path;
  return std::nullopt;
}

void WriteWebFolder(const std::string& dir, WebBoard board) {
  hw::WriteFileAtomic(InFolder(dir, kWebTopTenFile), TopTenJson(board));
  if (!board.nodes) board.nodes = ReadWebNodes(InFolder(dir, kWebNodesFile));
  if (!board.leagueHtml) board.leagueHtml = LeagueSectionHtml(InFolder(dir, kWebLeagueFile));
  hw::WriteFileAtomic(InFolder(dir, kWebIndexFile), IndexHtml(board));
  CopyFontWhenMissing(dir);
}

void WriteWebNodes(const std::string& dir, WebBoard board, const std::vector<WebNode>& nodes) {
  hw::WriteFileAtomic(InFolder(dir, kWebNodesFile), NodesJson(nodes, board.made));
  board.nodes = nodes;
  WriteWebFolder(dir, std::move(board));
}

void PublishTopTen(const hw::DoorSession& session, const TopTenTable& table,
                   const hw::LocalTime& now) {
  const std::string dir = hw::SettingOr(kWebDirSetting, "");
  if (dir.empty()) return;
  static bool told = false;
  try {
    WriteWebFolder(dir, {session.bbsName, session.programTitle, now, table, {}, {}});
  } catch (const std::exception& e) {
    if (!told)
      hw::SendToSystemLog(kSyslogIdent, "web folder " + dir + " not written: " + FailureText(e));
    told = true;
  }
}

}  // namespace zq
