// TRIBBS.SYS: the 18-line drop file; its lines are taken as written.
#include "dropfiles/drop_files.hpp"
#include "dropfiles/drop_text.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

constexpr int16_t kTriBbsTag = 73;
constexpr size_t kTriBbsLines = 18;

// A call needs all 18 lines, a caller's name, the minutes left, the node and
// the port.
void CheckLines(const DropLines& l) {
  l.Require(kTriBbsLines);
  l.Name(1);
  for (const size_t number : {6, 10, 11}) l.MustBeNumber(number);
}

void TakeLines(DoorSession& s, DropLines& l) {
  s.userRecordNumber = l.Carried16(0);
  s.isSysop = s.userRecordNumber == 1;
  s.userName = l[1];
  if (const size_t blank = l[1].find(' '); blank != std::string::npos) {
    s.firstName = l[1].substr(0, blank);
  }
  s.password = l[2];
  s.securityLevel = l.Clamped32(3);
  s.expertMode = Trim(l[4]);
  s.ansiGraphics = Trim(l[5]) == "Y";
  s.minutesLeft = l.Clamped16(6);
  s.homePhone = l[7];
  s.city = l[8];
  s.birthDate = l[9];
  s.nodeNumber = l.Int16(10);
  s.comPort = l.Int16(11);
  s.baudText = Trim(l[12]) == "0" ? "LOCAL" : l[12];
  s.triNoLockedRate = Trim(l[13]) == "0";
  s.lockedRateText = s.triNoLockedRate ? s.baudText : l[13];
  s.triLine15 = l[14];
  s.errorCorrecting = Trim(l[15]) == "Y";
  s.dropBbsName = l[16];
  s.sysopFullName = Trim(l[17]);
  if (const size_t blank = s.sysopFullName.find(' '); blank != std::string::npos) {
    s.sysopFirstName = s.sysopFullName.substr(0, blank);
    s.sysopLastName = s.sysopFullName.substr(blank + 1);
  }
  // The level, the ANSI answer and the time left are the door's to write.
  l.KeepEmptyLines({4, 6, 7});
}

}  // namespace

void ReadTriBbs(DoorSession& s, const DropContext& ctx) {
  s.dropFileKind = kDropTriBbs;
  CheckDropFile(s.dropFilePath, kTriBbsTag);
  WithLineTag(kTriBbsTag, [&] {
    DropLines lines(s, kTriBbsLines, false);
    CheckLines(lines);
    TakeLines(s, lines);
  });
  s.screenDisplay = true;
  LogonAtNow(s, ctx);
  s.timesOn = 1;
  s.lastCallDate = "01-01-80";
}

void WriteTriBbs(const DoorSession& s, const DropContext&) {
  const bool local = s.baudText == "LOCAL";
  WriteFormatLines(s, {
                          PlainNumber(s.userRecordNumber),
                          s.userName,
                          s.password,
                          PlainNumber(s.securityLevel),
                          s.expertMode,
                          YesNo(s.ansiGraphics),
                          PlainNumber(s.minutesRemaining),
                          s.homePhone,
                          s.city,
                          s.birthDate,
                          PlainNumber(s.nodeNumber),
                          PlainNumber(s.comPort),
                          local ? "0" : s.baudText,
                          // "0" (none) goes back as "0", not as the connect rate
                          // that stood in for it
                          s.triNoLockedRate || s.lockedRateText == "LOCAL" ? "0" : s.lockedRateText,
                          s.triLine15,
                          YesNo(s.errorCorrecting),
                          s.dropBbsName,
                          s.sysopFullName,
                      });
}

}  // namespace hw
