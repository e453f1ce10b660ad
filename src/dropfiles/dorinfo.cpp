// DORINFOx.DEF: the 13-line drop file whose name carries the node digit.
#include <algorithm>

#include "dropfiles/drop_files.hpp"
#include "dropfiles/drop_text.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

constexpr int16_t kDorinfoTag = 40;
constexpr size_t kDorinfoLines = 13;

// The x of DORINFOx.DEF: the 8th of the path's last 12 characters; 1 when it
// is no digit above 0 (DORINFO.DEF, DORINFOA.DEF).
int16_t NodeOfName(const std::string& path) {
  const std::string last12 = Right(path, 12);
  return std::max<int16_t>(TextToInt16(Mid(last12, 8, 1)), 1);
}

void TakeLines(DoorSession& s, const std::vector<std::string>& l) {
  s.dropBbsName = l[0];
  s.dorinfoSysopFirst = l[1];
  s.dorinfoSysopLast = l[2];
  s.comPortText = l[3];
  s.comPort = PortNumberOf(l[3]);
  s.dorinfoBaudLine = l[4];
  // "2400 BAUD,N,8,1" gives "2400"; a line of the rate alone is the rate.
  const size_t blank = l[4].find(' ');
  s.baudText = blank == std::string::npos ? l[4] : l[4].substr(0, blank);
  if (s.comPort >= 1 && s.comPort <= 15) {
    s.localMode = false;
  } else {
    s.localMode = true;
    s.comPort = 0;
    s.isSysop = true;
    s.baudText = "LOCAL";
  }
  s.recordLockingText = l[5];
  s.firstName = l[6];
  s.lastName = l[7];
  s.userName = s.firstName + " " + s.lastName;
  s.city = l[8];
  s.graphicsMode = l[9];
  s.ansiEnabled = TrimLeft(l[9]) != "0";
  s.securityLevel = TextToInt32(l[10]);
  s.minutesLeft = TextToInt16(l[11]);
  s.extraLastLine = l[12];
}

}  // namespace

void ReadDorinfo(DoorSession& s, const DropContext& ctx) {
  s.dropFileKind = kDropDorinfo;
  CheckDropFile(s.dropFilePath, kDorinfoTag);
  WithLineTag(kDorinfoTag, [&] { TakeLines(s, ReadFormatLines(s, kDorinfoLines, true)); });
  s.nodeNumber = NodeOfName(s.dropFilePath);
  s.screenDisplay = true;
  s.lockedRateText = s.baudText;
  LogonAtNow(s, ctx);
  s.timesOn = 1;
  s.lastCallDate = "01-01-80";
}

void WriteDorinfo(const DoorSession& s, const DropContext&) {
  std::vector<std::string> l = {
      Trim(s.dropBbsName),
      s.dorinfoSysopFirst,
      s.dorinfoSysopLast,
      s.localMode ? "COM0" : s.comPortText,
      s.dorinfoBaudLine,
      s.recordLockingText,
      s.firstName,
      s.lastName,
      s.city,
      s.graphicsMode,
      LeadingBlankNumber(s.securityLevel),
      LeadingBlankNumber(s.minutesRemaining),
  };
  // Line 13 is optional; it is also written (empty) when lines followed it.
  if (!s.extraLastLine.empty() || !s.extraDropLines.empty()) l.push_back(s.extraLastLine);
  WriteFormatLines(s, std::move(l));
}

}  // namespace hw
