#include "web_command.hpp"

#include <algorithm>
#include <csignal>
#include <ctime>
#include <nlohmann/json.hpp>
#include <ostream>

#include "bulletin/top_ten.hpp"
#include "file_problem.hpp"
#include "game/game_main.hpp"
#include "league/board.hpp"
#include "monitor/monitor_socket.hpp"
#include "monitor_client.hpp"
#include "platform/clock.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "text_encoding.hpp"
#include "web/web_folder.hpp"

namespace zqtool {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
// The live view looks at the monitor folder this often, and so writes no more
// often than this (milliseconds).
constexpr long kWatchStepMs = 1000;
// A running door is asked for its status again after this many steps, for its
// minutes in the game; a door starting or ending shows at the next step.
constexpr int kStatusEverySteps = 30;
// How long a step waits for the doors' live-node answers: a stuck door costs
// the loop no more than this.
constexpr int kPresencePatienceMs = 200;

volatile sig_atomic_t gStop = 0;
void OnStop(int) { gStop = 1; }

// The top ten as the door's data file holds it, read without creating or
// repairing the file (that is the door's work).
std::optional<zq::TopTenTable> ReadTopTen(const std::string& dataFile, std::ostream& err) {
  zq::TopTenTable table;
  try {
    const std::vector<std::string> lines = hw::ReadTextLines(dataFile, table.size() + 1);
    if (lines.size() < table.size() + 1) {
      err << "zqtool: " << dataFile << ": not a top-ten file (fewer than 11 lines)\n";
      return std::nullopt;
    }
    for (size_t i = 0; i < table.size(); ++i) table[i] = zq::ParseEntryLine(lines[i + 1]);
  } catch (const hw::RuntimeError& e) {
    err << "zqtool: " << dataFile << ": " << FileProblemText(dataFile, e)
        << " (run zqtool web in the door's folder)\n";
    return std::nullopt;
  }
  return table;
}

// The board's name the folder's top10.json already carries, when no --board.
std::string BoardNameFromFolder(const std::string& dir) {
  const std::string path = dir + "/" + zq::kWebTopTenFile;
  if (!hw::FileLength(path)) return "";
  const auto doc = nlohmann::json::parse(hw::ReadWholeFile(path), nullptr, false);
  if (!doc.is_object() || !doc.contains("board") || !doc["board"].is_string()) return "";
  std::vector<std::string> replaced;
  return Utf8ToCp437Closest(doc["board"].get<std::string>(), replaced).value_or("");
}

// A write into dir failed: what is wrong, seen from a file in it, so that a
// folder that is not there is named as such and not as a missing file.
std::string FolderProblem(const std::string& dir, const hw::RuntimeError& e) {
  return FileProblemText(dir + "/" + zq::kWebTopTenFile, e);
}

hw::LocalTime Now() { return hw::RealClock().Now(); }

// The running doors, with what their callers are doing where a door said so.
std::vector<zq::WebNode> LiveNodes(const std::vector<hw::NodePresence>& presences) {
  std::vector<zq::WebNode> nodes;
  for (const hw::NodeStatus& s : RunningNodes()) {
    zq::WebNode node{.node = s.node, .caller = s.caller, .minutesInDoor = s.minutesInDoor};
    const auto p = std::find_if(presences.begin(), presences.end(),
                                [&](const hw::NodePresence& each) { return each.node == s.node; });
    if (p != presences.end()) {
      node.activity = std::string(hw::ActivityName(p->activity));
      node.question = p->question;
      node.score = p->score;
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

void SleepStep() {
  timespec step{kWatchStepMs / 1000, kWatchStepMs % 1000 * 1000000L};
  nanosleep(&step, nullptr);
}

int Watch(const std::string& dir, zq::WebBoard board, const std::string& dataFile,
          std::ostream& out, std::ostream& err) {
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
  std::optional<std::vector<zq::WebNode>> shown;
  std::vector<int> sockets;
  std::vector<hw::NodePresence> presences;
  out << "zqtool: watching the monitor folder " << hw::MonitorFolder() << " for " << dir
      << " (Ctrl-C stops)\n"
      << std::flush;
  if (const std::string problem = hw::MonitorFolderProblem(hw::MonitorFolder()); !problem.empty()) {
    err << "zqtool: monitor folder " << hw::MonitorFolder() << ": " << problem
        << "; no door is listed until it is put right\n";
  }
  for (int step = 0; !gStop; ++step) {
    const std::vector<int> now = hw::MonitorSocketNodes(hw::MonitorFolder());
    std::vector<hw::NodePresence> doing = AskPresences(kPresencePatienceMs);
    if (!shown || now != sockets || doing != presences || step % kStatusEverySteps == 0) {
      sockets = now;
      presences = std::move(doing);
      std::vector<zq::WebNode> nodes = LiveNodes(presences);
      const std::optional<zq::TopTenTable> table = ReadTopTen(dataFile, err);
      if (table && (nodes != shown || table->size() != board.topTen.size() ||
                    !std::equal(table->begin(), table->end(), board.topTen.begin(),
                                [](const auto& a, const auto& b) {
                                  return a.score == b.score && a.name == b.name;
                                }))) {
        board.topTen = *table;
        board.made = Now();
        try {
          zq::WriteWebNodes(dir, board, nodes, league::StandingsHold);
          shown = nodes;
        } catch (const hw::RuntimeError& e) {
          err << "zqtool: " << dir << ": " << FolderProblem(dir, e) << "\n";
        }
      }
    }
    SleepStep();
  }
  return kExitOk;
}

}  // namespace

int WebCommand(const std::string& dir, const std::optional<std::string>& boardName, bool watch,
               std::ostream& out, std::ostream& err) {
  const std::string dataFile = zq::TopTenDataFileName(zq::kProgramName);
  const std::optional<zq::TopTenTable> table = ReadTopTen(dataFile, err);
  if (!table) return kExitUsage;
  zq::WebBoard board{"", zq::kProgramTitle, Now(), *table, {}, {}};
  if (boardName) {
    std::vector<std::string> replaced;
    board.boardName = Utf8ToCp437Closest(*boardName, replaced).value_or("");
  } else {
    board.boardName = BoardNameFromFolder(dir);
  }
  if (watch) return Watch(dir, board, dataFile, out, err);
  try {
    zq::WriteWebFolder(dir, board, league::StandingsHold);
  } catch (const hw::RuntimeError& e) {
    err << "zqtool: " << dir << ": " << FolderProblem(dir, e) << "\n";
    return kExitUsage;
  }
  out << "wrote " << zq::kWebIndexFile << " and " << zq::kWebTopTenFile << " to " << dir << "\n";
  return kExitOk;
}

}  // namespace zqtool
