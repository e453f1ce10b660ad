#include "door/call_log.hpp"

#include <cstdio>
#include <exception>

#include "platform/charset.hpp"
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

std::string LineKind(const DoorSession& s) {
  if (s.localMode) return "local";
  if (s.useFossil) return "standard input/output";
  return "COM" + std::to_string(s.comPort);
}

}  // namespace

std::string CallerCharset(const Door& door) { return CharsetName(door.serial.charset()); }

std::string CallLogLine(const DoorSession& s, const LocalTime& now, std::string_view charset,
                        std::string_view ending) {
  std::string line = Stamp(now);
  line += kSeparator;
  line += "node " + std::to_string(s.nodeNumber);
  line += kSeparator;
  line += NameForOthers(Trim(s.userName));
  line += kSeparator;
  line += LineKind(s) + (s.ansiGraphics ? ", ANSI, " : ", plain, ");
  line += charset;
  line += kSeparator;
  line += ending;
  line += kSeparator;
  line += std::to_string(s.minutesInDoor) + " min";
  return line;
}

void WriteCallLog(Door& door) {
  try {
    SettleTimeFields(door);
    const std::string ending = door.callEnd.empty() ? "left normally" : door.callEnd;
    AppendLine(kCallLogFile,
               CallLogLine(door.session, door.clock.Now(), CallerCharset(door), ending));
  } catch (const std::exception&) {
    // The call ends all the same; HATCHW.ERR and ZQKWZ.LOG are not this log.
  }
}

}  // namespace hw
