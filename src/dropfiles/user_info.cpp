// USERINFO.DAT: 19 lines that come with a DOOR.SYS beside them; only
// USERINFO.DAT is written back.
#include "dropfiles/drop_files.hpp"
#include "dropfiles/drop_text.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

constexpr int16_t kUserInfoTag = 75;
constexpr size_t kUserInfoLines = 19;

// A call needs all 19 lines, a caller's name and the minutes left.
void CheckLines(const DropLines& l) {
  // TakeLines indexes up to l[18] without a check of its own, so it relies on this having run
  // first.
  l.Require(kUserInfoLines);
  l.Name(0);
  l.MustBeNumber(7);
}

void TakeLines(DoorSession& s, DropLines& l) {
  s.userName = l[0];
  s.baudText = l[1];
  s.callInfoLine27 = l[2];
  s.ansiNgFlag = l[3];
  // Only a line equal to "Y" sets this; a lower-case "y" leaves it false.
  s.errorCorrecting = l[4] == "Y";
  TakeLogonLine(s, l[5]);
  s.callInfoLine10 = l[6];
  s.minutesLeft = l.Clamped16(7);
  s.userInfoLine9 = l[8];
  s.conferenceNumber = l.Carried16(9);
  s.userInfoLine11 = l.Carried16(10);
  s.userInfoLine12 = l[11];
  s.userInfoLine13 = l.Carried16(12);
  s.callInfoLine36 = l[13];
  s.aliasName = l[14];
  s.userInfoLine16 = l[15];
  s.userInfoLine17 = l.Carried32(16);
  s.userInfoLine18 = l.Carried32(17);
  s.lastNewFilesScan = l[18];
  // The time left is the door's to write.
  l.KeepEmptyLines({8});
}

}  // namespace

void ReadUserInfo(DoorSession& s, const DropContext&) {
  s.dropFileKind = kDropUserInfo;
  CheckDropFile(s.dropFilePath, kUserInfoTag);
  WithLineTag(kUserInfoTag, [&] {
    DropLines lines(s, kUserInfoLines, true);
    CheckLines(lines);
    TakeLines(s, lines);
  });
}

// The position in this list is the line number in the file, so the order must match the indexes
// TakeLines reads: the conference number is index 9 there and the tenth entry here. The time
// written is minutesRemaining, not the minutesLeft that was read.
void WriteUserInfo(const DoorSession& s, const DropContext&) {
  WriteFormatLines(s, {
                          s.userName,
                          s.baudText,
                          s.callInfoLine27,
                          s.ansiNgFlag,
                          YesNo(s.errorCorrecting),
                          s.logonTimeText,
                          s.callInfoLine10,
                          PlainNumber(s.minutesRemaining),
                          s.userInfoLine9,
                          PlainNumber(s.conferenceNumber),
                          PlainNumber(s.userInfoLine11),
                          s.userInfoLine12,
                          PlainNumber(s.userInfoLine13),
                          s.callInfoLine36,
                          s.aliasName,
                          s.userInfoLine16,
                          PlainNumber(s.userInfoLine17),
                          PlainNumber(s.userInfoLine18),
                          TrimRight(s.lastNewFilesScan),
                      });
}

}  // namespace hw
