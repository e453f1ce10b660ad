// SFDOORS.DAT: the 33-line drop file with a logon time in seconds.
#include <cstdint>

#include "dropfiles/drop_files.hpp"
#include "dropfiles/drop_text.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

constexpr int16_t kSfDoorsTag = 120;
constexpr size_t kSfDoorsLines = 33;
constexpr int32_t kSecondsPerMinute = 60;
constexpr int32_t kSecondsPerHour = 3600;

bool IsTrue(const std::string& line) { return Upper(line) == "TRUE"; }

// Line 16 is kept as seconds (the value x 60). The door never uses it: a value
// whose seconds do not fit 32 bits goes back as read.
int32_t LineSixteenSeconds(DropLines& l) {
  constexpr size_t kLine16 = 15;
  const int64_t seconds = int64_t{l.Carried32(kLine16)} * kSecondsPerMinute;
  if (seconds <= INT32_MAX && seconds >= INT32_MIN) return static_cast<int32_t>(seconds);
  l.KeepAsRead(kLine16);
  return seconds > 0 ? INT32_MAX : INT32_MIN;
}

// Line 33 is optional; a call needs the others, a caller's name, the port and
// the minutes left.
void CheckLines(const DropLines& l) {
  l.Require(kSfDoorsLines - 1);
  l.Name(1);
  l.MustBeNumber(5);
  l.MustBeNumber(6);
}

void TakeLines(DoorSession& s, DropLines& l) {
  s.userRecordNumber = l.Carried16(0);
  s.userName = l[1];
  s.password = l[2];
  s.firstName = l[3];
  s.baudText = TextToInt32Clamped(l[4]) == 0 ? "LOCAL" : l[4];
  s.comPort = l.Int16(5);
  s.minutesLeft = l.Clamped16(6);
  s.sfLine8 = l.Carried32(7);
  s.sfLine9 = l[8];
  s.sfAnsiText = l[9];
  if (IsTrue(l[9])) {
    s.ansiGraphics = true;
    s.ansiEnabled = true;
  }
  s.securityLevel = l.Clamped32(10);
  s.totalUploads = l.Carried32(11);
  s.totalDownloads = l.Carried32(12);
  s.minutesAllowed = l.Carried16(13);
  s.sfLogonSeconds = l.Carried32(14);
  // Hours and minutes without leading zeros: 32700 is "9:5". The logon minute
  // stays the door's start.
  s.logonTime = PlainNumber(s.sfLogonSeconds / kSecondsPerHour) + ":" +
                PlainNumber(s.sfLogonSeconds % kSecondsPerHour / kSecondsPerMinute);
  s.sfLine16Seconds = LineSixteenSeconds(l);
  s.sfLine17 = l[16];
  s.sfLine18 = l[17];
  s.sfLine19 = l[18];
  s.sfLine20 = l[19];
  if (IsTrue(l[20])) s.errorCorrecting = true;
  s.sfLine22 = l[21];
  s.sfLine23 = l[22];
  s.nodeNumber = l.Int16(23);
  s.sfLine25 = l.Carried32(24);
  s.filesToday = l.Carried32(25);
  s.maxDailyDownloadK = l.Carried32(26);
  s.dailyDownloadK = l.Carried32(27);
  s.totalKUp = l.Carried32(28);
  s.totalKDown = l.Carried32(29);
  s.homePhone = l[30];
  s.city = l[31];
  if (!l[32].empty()) s.extraLastLine = l[32];
  // The time left and the level are the door's to write.
  l.KeepEmptyLines({7, 11});
}

}  // namespace

void ReadSfDoors(DoorSession& s, const DropContext& ctx) {
  s.dropFileKind = kDropSfDoors;
  s.screenDisplay = true;
  s.lastCallDate = TodayMmDdYy(ctx);
  LogonAtNow(s, ctx);
  s.timesOn = 1;
  CheckDropFile(s.dropFilePath, kSfDoorsTag);
  WithLineTag(kSfDoorsTag, [&] {
    DropLines lines(s, kSfDoorsLines, true);
    CheckLines(lines);
    TakeLines(s, lines);
  });
}

void WriteSfDoors(const DoorSession& s, const DropContext&) {
  std::vector<std::string> l = {
      PlainNumber(s.userRecordNumber),
      s.userName,
      s.password,
      s.firstName,
      s.baudText == "LOCAL" ? "0" : s.baudText,
      PlainNumber(s.comPort),
      PlainNumber(s.minutesRemaining),
      PlainNumber(s.sfLine8),
      s.sfLine9,
      s.sfAnsiText,
      PlainNumber(s.securityLevel),
      PlainNumber(s.totalUploads),
      PlainNumber(s.totalDownloads),
      PlainNumber(s.minutesAllowed),
      PlainNumber(s.sfLogonSeconds),
      // The BBS gets back the value it wrote, not the seconds kept for it.
      PlainNumber(s.sfLine16Seconds / kSecondsPerMinute),
      s.sfLine17,
      s.sfLine18,
      s.sfLine19,
      s.sfLine20,
      s.errorCorrecting ? "TRUE" : "FALSE",
      s.sfLine22,
      s.sfLine23,
      PlainNumber(s.nodeNumber),
      PlainNumber(s.sfLine25),
      PlainNumber(s.filesToday),
      PlainNumber(s.maxDailyDownloadK),
      PlainNumber(s.dailyDownloadK),
      PlainNumber(s.totalKUp),
      PlainNumber(s.totalKDown),
      s.homePhone,
      s.city,
  };
  // Line 33 is optional; it is also written (empty) when the file had it or
  // lines followed it.
  if (!s.extraLastLine.empty() || !s.extraDropLines.empty() ||
      s.dropLinesRead >= static_cast<int16_t>(kSfDoorsLines)) {
    l.push_back(s.extraLastLine);
  }
  WriteFormatLines(s, std::move(l));
}

}  // namespace hw
