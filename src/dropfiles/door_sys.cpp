// DOOR.SYS: the common 52-line drop file (and its older 32-line form).
#include <algorithm>

#include "dropfiles/drop_files.hpp"
#include "dropfiles/drop_text.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

constexpr int16_t kDoorSysTag = 30;
constexpr size_t kDoorSysLines = 52;
constexpr size_t kShortFormLines = 32;

bool IsYes(const std::string& line) { return line == "Y"; }

// mm/dd/yy as BBSes write it becomes mm-dd-yy; an empty line stays empty.
std::string DashedDate(const std::string& line) {
  if (line.empty()) return {};
  // Only a date of the mm/dd/yy shape is rebuilt; anything else is kept as the
  // BBS wrote it, so a malformed line does not grow on every call.
  if (line.size() < 8) return line;
  return Mid(line, 1, 2) + "-" + Mid(line, 4, 2) + "-" + Right(line, 2);
}

// A call needs the lines of the older, shorter form at least, a port, a
// caller's name and the minutes left.
void CheckLines(const DropLines& l) {
  l.Require(kShortFormLines);
  l.Port(0);
  l.Name(9);
  l.MustBeNumber(18);
}

void TakeLines(DoorSession& s, DropLines& l) {
  // l[0] is line 1.
  s.comPortText = l[0];
  s.comPort = l.Port(0);
  s.connectRateText = l[1];
  s.baudText = l[1];
  if (!IsCallPort(s.comPort)) {
    s.comPort = 0;
    s.localMode = true;
    s.baudText = "LOCAL";
  }
  s.parityBits = l.Carried16(2);
  s.nodeNumber = l.Int16(3);
  s.lockedRateText = l[4];
  s.screenDisplay = IsYes(l[5]);
  s.printerOn = IsYes(l[6]);
  s.pageBell = IsYes(l[7]);
  s.callerAlarm = IsYes(l[8]);
  s.userName = l[9];
  s.city = l[10];
  s.homePhone = l[11];
  s.workPhone = l[12];
  s.password = l[13];
  s.securityLevel = l.Clamped32(14);
  s.timesOn = l.Carried16(15);
  s.lastCallDate = DashedDate(l[16]);
  s.secondsLeftText = l[17];
  s.minutesLeft = l.Clamped16(18);
  s.graphicsMode = Upper(l[19]);
  s.ansiEnabled = s.graphicsMode == "GR" || s.graphicsMode == "RIP";
  s.pageLength = l.Carried16(20);
  s.expertMode = l[21];
  s.conferencesJoined = l[22];
  s.lastConference = l[23];
  s.expirationDate = l[24];
  s.userRecordNumber = l.Carried16(25);
  s.isSysop = s.userRecordNumber == 1;
  s.defaultProtocol = l[26];
  s.totalUploads = l.Carried32(27);
  s.totalDownloads = l.Carried32(28);
  s.dailyDownloadK = l.Carried32(29);
  s.maxDailyDownloadK = l.Carried32(30);
  s.birthDate = l[31];
  s.mainDirPath = l[32];
  s.genDirPath = l[33];
  s.sysopName = l[34];
  s.aliasName = l[35];
  s.eventTime = l[36];
  s.errorCorrecting = IsYes(l[37]);
  s.ansiNgFlag = l[38];
  s.recordLockingText = l[39];
  s.defaultColour = l.Carried16(40);
  s.timeCredits = l.Carried16(41);
  s.lastNewFilesScan = l[42];
  s.logonTime = l[43];
  s.logonMinute = MinuteOfText(l[43]);
  s.lastCallTime = l[44];
  s.maxDailyFiles = l.Carried16(45);
  s.filesToday = l.Carried32(46);
  s.totalKUp = l.Carried32(47);
  s.totalKDown = l.Carried32(48);
  s.userComment = l[49];
  s.doorsOpened = l.Carried16(50);
  s.messagesLeft = l.Carried16(51);
  // The switches, the level and the time are the door's to write; any other
  // line the BBS left empty stays empty.
  l.KeepEmptyLines({6, 7, 8, 9, 15, 19});
}

// Some writers put the logon time in 12-hour form (ENiGMA½ writes 03:47 at
// 15:47). A logon read as lying 12 hours or more before the door's start (a
// time "in the future" is one of yesterday) is the 12-hour reading of a logon
// 12 hours later; only 01:00 to 12:59 can be such a reading. The line itself
// is written back as read.
int16_t LogonMinuteBefore(const LocalTime& now, int16_t logon) {
  constexpr int kDay = 24 * 60, kHalfDay = 12 * 60;
  const int hour = logon / 60;
  if (logon < 0 || hour < 1 || hour > 12) return logon;
  const int elapsed = ((MinuteOfDay(now) - logon) % kDay + kDay) % kDay;
  return elapsed < kHalfDay ? logon : static_cast<int16_t>((logon + kHalfDay) % kDay);
}

}  // namespace

void ReadDoorSys(DoorSession& s, const DropContext& ctx) {
  s.dropFileKind = kDropDoorSys;
  CheckDropFile(s.dropFilePath, kDoorSysTag);
  WithLineTag(kDoorSysTag, [&] {
    DropLines lines(s, kDoorSysLines, true);
    CheckLines(lines);
    TakeLines(s, lines);
  });
  if (s.logonTime.empty()) {
    LogonAtNow(s, ctx);
  } else {
    s.logonMinute = LogonMinuteBefore(ctx.now, s.logonMinute);
  }
}

void WriteDoorSys(const DoorSession& s, const DropContext&) {
  std::vector<std::string> l = {
      s.comPortText,
      s.connectRateText,
      PlainNumber(s.parityBits),
      PlainNumber(s.nodeNumber),
      s.lockedRateText,
      YesNo(s.screenDisplay),
      YesNo(s.printerOn),
      YesNo(s.pageBell),
      YesNo(s.callerAlarm),
      s.userName,
      s.city,
      s.homePhone,
      s.workPhone,
      s.password,
      PlainNumber(s.securityLevel),
      PlainNumber(s.timesOn),
      s.lastCallDate,
      s.secondsLeftText,
      PlainNumber(s.minutesRemaining),
      s.graphicsMode,
      PlainNumber(s.pageLength),
      s.expertMode,
      s.conferencesJoined,
      Trim(s.lastConference),
      s.expirationDate,
      PlainNumber(s.userRecordNumber),
      s.defaultProtocol,
      PlainNumber(s.totalUploads),
      PlainNumber(s.totalDownloads),
      PlainNumber(s.dailyDownloadK),
      PlainNumber(s.maxDailyDownloadK),
      s.birthDate,
      s.mainDirPath,
      s.genDirPath,
      s.sysopName,
      s.aliasName,
      s.eventTime,
      YesNo(s.errorCorrecting),
      s.ansiNgFlag,
      s.recordLockingText,
      PlainNumber(s.defaultColour),
      PlainNumber(s.timeCredits),
      s.lastNewFilesScan,
      s.logonTime,
      s.lastCallTime,
      PlainNumber(s.maxDailyFiles),
      PlainNumber(s.filesToday),
      PlainNumber(s.totalKUp),
      PlainNumber(s.totalKDown),
      s.userComment,
      PlainNumber(s.doorsOpened),
      PlainNumber(s.messagesLeft),
  };
  // The 32-line form stays 32 lines: line 33 only with a main directory, lines
  // 34 to 52 only with a gen directory as well. A file that had more lines than
  // that (an empty line 33 in a 52-line file) keeps its length.
  size_t count = kShortFormLines;
  if (!s.mainDirPath.empty()) count = s.genDirPath.empty() ? kShortFormLines + 1 : kDoorSysLines;
  const size_t linesRead = s.dropLinesRead > 0 ? static_cast<size_t>(s.dropLinesRead) : 0;
  count = std::max(count, std::min(kDoorSysLines, linesRead));
  l.resize(count);
  WriteFormatLines(s, std::move(l));
}

}  // namespace hw
