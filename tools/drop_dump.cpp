#include "drop_dump.hpp"

#include <utility>

#include "door/error_report.hpp"
#include "door/open_door.hpp"
#include "dropfiles/drop_files.hpp"
#include "file_problem.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"
#include "session_fields.hpp"
#include "text_encoding.hpp"

namespace zqtool {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitUnread = 1;
constexpr int kExitNoFile = 2;

// The configuration read as the door reads it: line 1 trimmed (its case kept) and
// its placeholders filled in; the drop file's name is then found whatever its
// case. Line 1 is shown both ways, since a placeholder the environment lacks
// becomes nothing.
void TakeConfiguration(const std::string& path, hw::DoorSession& s, hw::DropContext& ctx,
                       std::ostream& out) {
  hw::DoorConfiguration config = hw::ReadDoorConfiguration(path);
  s.dropFilePath = hw::ExpandDropFilePath(config.dropFileLine);
  out << "configuration line 1 as written = \"" << Cp437ToUtf8(config.lines[0]) << "\"\n"
      << "configuration line 1 as the door reads it = \"" << Cp437ToUtf8(s.dropFilePath) << "\"\n";
  for (const std::string& variable : hw::UnsetPlaceholders(config.dropFileLine)) {
    out << "configuration line 1: %" << variable << "% became nothing: " << variable
        << " is not set here; the door has it from the BBS's command line (/usr/bin/env "
        << variable << "=... zqtrivia ...), and " << variable << "=2 zqtool dropdump " << path
        << " reads the file as the door given 2 does\n";
  }
  ctx.configLines = std::move(config.lines);
}

// Runs the door's reader table; the door's own outcomes become a message on err.
bool ReadAsTheDoorDoes(hw::DoorSession& s, const hw::DropContext& ctx, const std::string& shown,
                       std::ostream& err) {
  const std::string name = "zqtool: " + shown + ": ";
  try {
    if (hw::ReadDropFile(s, ctx)) return true;
    err << name << "not a drop file the door knows (USERS.SYS, PCBOARD.SYS, DOOR.SYS, "
        << "CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, TRIBBS.SYS, "
        << "DOOR32.SYS, CHAIN.TXT)\n";
  } catch (const hw::MissingDropFile& missing) {
    err << name << "no such file: the door shows \"Error reading System File!!\" and reports "
        << hw::ErrorMessage(hw::kErrFileNotFound) << ", error " << hw::kErrFileNotFound
        << ", line tag " << missing.lineTag << "\n";
  } catch (const hw::ShortPcboardSys&) {
    err << name << "shorter than one record: the door shows \"Error reading PCBOARD.SYS\"\n";
  } catch (const hw::DoorExit& exit) {
    err << name << "the door ends the call quietly while reading it (exit status " << exit.exitCode
        << ")\n";
  }
  return false;
}

}  // namespace

int DumpDropFile(const std::string& path, std::ostream& out, std::ostream& err) {
  if (!hw::FileLength(path)) {
    err << "zqtool: " << path << ": "
        << FileProblemText(path, hw::RuntimeError(hw::kErrFileNotFound)) << "\n";
    return kExitNoFile;
  }
  hw::DoorSession s;
  // The handles a drop file names are the BBS's, for the door it starts: said,
  // never taken from this process.
  std::string lineReport;
  hw::DropContext ctx{.now = hw::RealClock().Now(), .configLines = {}, .lineReport = &lineReport};
  // The file being read, as the messages name it: the argument, then the drop file.
  std::string shown = path;
  try {
    if (HasExtension(path, ".CFG")) {
      TakeConfiguration(path, s, ctx, out);
      shown = Cp437ToUtf8(s.dropFilePath);
    } else {
      s.dropFilePath = path;
    }
    if (!ReadAsTheDoorDoes(s, ctx, shown, err)) return kExitUnread;
  } catch (const hw::RuntimeError& e) {
    err << "zqtool: " << shown << ": " << hw::ErrorMessage(e.number) << ", error " << e.number
        << ", line tag " << e.lineTag << " (" << e.what() << ")\n";
    return kExitUnread;
  }
  for (const FieldLine& f : ChangedSessionFields(s)) out << f.name << " = " << f.value << "\n";
  if (!lineReport.empty()) out << "the caller's line = " << lineReport << "\n";
  return kExitOk;
}

}  // namespace zqtool
