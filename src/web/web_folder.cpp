/*
 * Builds the web folder from a board, the node list and the joined league's standings.
 * WriteWebNodes stores a new list and hands over to WriteWebFolder, which gathers what the page
 * shows before it writes the index. PublishTopTen wraps that for the door and keeps exceptions
 * from reaching the call.
 */
#include "web/web_folder.hpp"

#include <exception>
#include <nlohmann/json.hpp>

#include "platform/env_settings.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/system_log.hpp"
#include "web/json_read.hpp"

namespace zq {

namespace {

constexpr const char* kSyslogIdent = "zqtrivia";

std::string InFolder(const std::string& dir, const char* file) {
  // "web" and "web/" both give "web/index.html"; an empty dir gives the bare file name, not one
  // under the root.
  return dir.empty() || dir.back() == '/' ? dir + file : dir + "/" + file;
}

void CopyFontWhenMissing(const std::string& dir) {
  const std::string font = InFolder(dir, kWebFontFile);
  // A font already there is kept as it is, and a system without the source font is passed over
  // without an error.
  if (hw::FileLength(font) || !hw::FileLength(kPcFontSource)) return;
  hw::WriteFileAtomic(font, hw::ReadWholeFile(kPcFontSource));
}

std::string FailureText(const std::exception& e) {
  // A RuntimeError is told by number and detail, as in "error 5: web/index.html"; other exceptions
  // have only their what().
  const auto* runtime = dynamic_cast<const hw::RuntimeError*>(&e);
  if (runtime == nullptr) return e.what();
  std::string text = "error " + std::to_string(runtime->number);
  return runtime->detail.empty() ? text : text + ": " + runtime->detail;
}

}  // namespace

std::optional<std::vector<WebNode>> ReadWebNodes(const std::string& path) {
  const std::optional<nlohmann::json> doc = ReadJsonObject(path);
  if (!doc) return std::nullopt;
  const nlohmann::json* format = Member(*doc, "format", &nlohmann::json::is_string);
  const nlohmann::json* list = Member(*doc, "nodes", &nlohmann::json::is_array);
  if (format == nullptr || *format != "zqtrivia-nodes" || list == nullptr) return std::nullopt;
  std::vector<WebNode> nodes;
  for (const nlohmann::json& n : *list) {
    const std::optional<int> node = IntMember(n, "node");
    const nlohmann::json* caller = Member(n, "caller", &nlohmann::json::is_string);
    // One incomplete entry is skipped without losing the rest. An entry that is no object ends
    // here too, since Member gives nullptr for it.
    if (!node || caller == nullptr) continue;
    WebNode entry{.node = *node,
                  .caller = Cp437FromUtf8(caller->get<std::string>()),
                  .minutesInDoor = IntMember(n, "minutes_in_door").value_or(0)};
    // Question and score are read only beside an activity; without one they keep the defaults of
    // WebNode.
    if (const nlohmann::json* activity = Member(n, "activity", &nlohmann::json::is_string)) {
      entry.activity = Cp437FromUtf8(activity->get<std::string>());
      entry.question = IntMember(n, "question").value_or(0);
      entry.score = IntMember(n, "score").value_or(0);
    }
    nodes.push_back(std::move(entry));
  }
  return nodes;
}

void WriteWebFolder(const std::string& dir, WebBoard board, const StandingsCheck& check) {
  hw::WriteFileAtomic(InFolder(dir, kWebTopTenFile), TopTenJson(board));
  // A list the caller set wins, even an empty one; otherwise the last nodes.json is read back, so
  // that a page rewritten for a new top ten keeps its nodes.
  if (!board.nodes) board.nodes = ReadWebNodes(InFolder(dir, kWebNodesFile));
  if (const std::optional<WebLeague> league = ReadJoinedLeague(check)) {
    hw::WriteFileAtomic(InFolder(dir, kWebLeagueFile), LeagueJson(*league));
    board.leagueHtml = LeagueSectionHtml(*league);
  }
  hw::WriteFileAtomic(InFolder(dir, kWebIndexFile), IndexHtml(board));
  CopyFontWhenMissing(dir);
}

void WriteWebNodes(const std::string& dir, WebBoard board, const std::vector<WebNode>& nodes,
                   const StandingsCheck& check) {
  hw::WriteFileAtomic(InFolder(dir, kWebNodesFile), NodesJson(nodes, board.made));
  // Set before the call, so that WriteWebFolder does not read back the file just written.
  board.nodes = nodes;
  WriteWebFolder(dir, std::move(board), check);
}

void PublishTopTen(const hw::DoorSession& session, const TopTenTable& table,
                   const hw::LocalTime& now) {
  const std::string dir = hw::SettingOr(kWebDirSetting, "");
  if (dir.empty()) return;
  static bool told = false;
  try {
    // With no check given, ReadJoinedLeague takes the standings as they lie in the league folder.
    WriteWebFolder(dir, {session.bbsName, session.programTitle, now, table, {}, {}}, nullptr);
  } catch (const std::exception& e) {
    // Later failures in this process are silent, but each call still tries to write.
    if (!told)
      hw::SendToSystemLog(kSyslogIdent, "web folder " + dir + " not written: " + FailureText(e));
    told = true;
  }
}

}  // namespace zq
