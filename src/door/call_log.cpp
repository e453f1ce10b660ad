#include "door/call_log.hpp"

#include <cstdio>
#include <exception>

#include "console/charset.hpp"
#include "platform/env_settings.hpp"
#include "platform/files.hpp"
#include "platform/name_for_others.hpp"
#include "platform/numbers.hpp"
#include "screen/status_line.hpp"

namespace hw {
namespace {

constexpr const char* kSeparator = " | ";

std::string Stamp(const LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

}  // namespace

std::string CallerLineName(const DoorSession& s, LineNameForm form) {
  if (s.localMode) return "local";
  // HATCHWORK_COMn stands for the port, in the sysop's own terms: the port is
  // the name. Otherwise the line a drop file named, its handle being the
  // telnet connection the BBS hands over.
  const bool mapped = ComPortSetting(s.comPort) != nullptr;
  if (s.useFossil || (!mapped && s.callerLine == "stdio")) {
    return form == LineNameForm::kShort ? "stdio" : "standard input/output";
  }
  if (!mapped && s.callerLine.starts_with("fd:")) return "socket " + s.callerLine.substr(3);
  const std::string port = "COM" + std::to_string(s.comPort);
  return form == LineNameForm::kShort ? port + " " + Trim(s.baudText) : port;
}

std::string CallerCharset(const Door& door) { return CharsetName(door.serial.charset()); }

std::string CallLogLine(const DoorSession& s, const LocalTime& now, std::string_view charset,
                        std::string_view ending, std::string_view note) {
  std::string line = Stamp(now);
  line += kSeparator;
  line += "node " + std::to_string(s.nodeNumber);
  line += kSeparator;
  line += NameForOthers(Trim(s.userName));
  line += kSeparator;
  line += CallerLineName(s, LineNameForm::kLong) + (s.ansiGraphics ? ", ANSI, " : ", plain, ");
  line += charset;
  line += kSeparator;
  line += ending;
  line += kSeparator;
  line += std::to_string(s.minutesInDoor) + " min";
  if (!note.empty()) {
    line += kSeparator;
    line += note;
  }
  return line;
}

void WriteCallLog(Door& door) {
  try {
    SettleTimeFields(door);
    const std::string ending = door.callEnd.empty() ? "left normally" : door.callEnd;
    const std::string note =
        door.monitorRefusal.empty() ? "" : "no monitor: " + door.monitorRefusal;
    AppendLine(kCallLogFile,
               CallLogLine(door.session, door.clock.Now(), CallerCharset(door), ending, note));
  } catch (const std::exception&) {
    // The call ends all the same; HATCHW.ERR and ZQKWZ.LOG are not this log.
  }
}

}  // namespace hw
