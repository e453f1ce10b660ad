// DORINFOx.DEF: the 13-line drop file whose name carries the node digit.
#include <algorithm>

#include "dropfiles/drop_files.hpp"
#include "dropfiles/drop_text.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

constexpr int16_t kDorinfoTag = 40;
constexpr size_t kDorinfoLines = 13;

// The x of DORINFOx.DEF: nodes 1 to 9 by their digit, nodes 11 to 36 by the
// letters a to z in either case (DORINFOa.DEF is node 11, as BBSes with more
// than nine nodes name them); any other name (DORINFO.DEF, DORINFO0.DEF) is
// node 1.
int16_t NodeOfName(const std::string& path) {
  constexpr int16_t kFirstLetterNode = 11;
  const std::string name = Upper(DropFileName(path));
  if (name.size() != 12 || name.compare(0, 7, "DORINFO") != 0) return 1;
  const char x = name[7];
  if (x >= '1' && x <= '9') return static_cast<int16_t>(x - '0');
  if (x >= 'A' && x <= 'Z') return static_cast<int16_t>(kFirstLetterNode + (x - 'A'));
  return 1;
}

// Line 13 is optional; a call needs the others, a port, a caller's first name
// and the minutes left.
void CheckLines(const DropLines& l) {
  l.Require(kDorinfoLines - 1);
  l.Port(3);
  l.Name(6);
  l.MustBeNumber(11);
}

void TakeLines(DoorSession& s, DropLines& l) {
  s.dropBbsName = l[0];
  s.dorinfoSysopFirst = l[1];
  s.dorinfoSysopLast = l[2];
  s.comPortText = l[3];
  s.comPort = l.Port(3);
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
  s.securityLevel = l.Clamped32(10);
  s.minutesLeft = l.Clamped16(11);
  s.extraLastLine = l[12];
  // The level and the time left are the door's to write.
  l.KeepEmptyLines({11, 12});
}

}  // namespace

void ReadDorinfo(DoorSession& s, const DropContext& ctx) {
  s.dropFileKind = kDropDorinfo;
  CheckDropFile(s.dropFilePath, kDorinfoTag);
  WithLineTag(kDorinfoTag, [&] {
    DropLines lines(s, kDorinfoLines, true);
    CheckLines(lines);
    TakeLines(s, lines);
  });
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
  // Line 13 is optional; it is also written (empty) when the file had it or
  // lines followed it.
  if (!s.extraLastLine.empty() || !s.extraDropLines.empty() ||
      s.dropLinesRead >= static_cast<int16_t>(kDorinfoLines)) {
    l.push_back(s.extraLastLine);
  }
  WriteFormatLines(s, std::move(l));
}

}  // namespace hw
