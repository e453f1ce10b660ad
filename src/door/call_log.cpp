#include "door/call_log.hpp"

#include <cstdio>
#include <exception>

#include "platform/files.hpp"
#include "platform/numbers.hpp"
#include "screen/status_line.hpp"

namespace hw {
namespace {

constexpr const char* kSeparator = " | ";

// The log is read in the sysop's terminal: bytes that would control it
// (0 to 31 and 127) are shown as blanks.
std::string Blanked(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
  }
  return out;
}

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

std::string CallerCharset(const Door&) { return "cp437"; }

std::string CallLogLine(const DoorSession& s, const LocalTime& now, std::string_view charset,
                        std::string_view ending) {
  std::string line = Stamp(now);
  line += kSeparator;
  line += "node " + std::to_string(s.nodeNumber);
  line += kSeparator;
  line += Blanked(Trim(s.userName));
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
    UpdateTimeFields(door);
    const std::string ending = door.callEnd.empty() ? "left normally" : door.callEnd;
    AppendLine(kCallLogFile,
               CallLogLine(door.session, door.clock.Now(), CallerCharset(door), ending));
  } catch (const std::exception&) {
    // The call ends all the same; HATCHW.ERR and ZQKWZ.LOG are not this log.
  }
}

}  // namespace hw
