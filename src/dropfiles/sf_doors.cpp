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

// Line 16 is kept as seconds (the value x 60); a value whose seconds do not
// fit 32 bits is an Overflow like any other number too large for its field.
int32_t LineSixteenSeconds(const std::string& line) {
  const int64_t seconds = int64_t{TextToInt32(line)} * kSecondsPerMinute;
  if (seconds > INT32_MAX || seconds < INT32_MIN) {
    throw RuntimeError(kErrOverflow, 0, "SFDOORS.DAT line 16 too large");
  }
  return static_cast<int32_t>(seconds);
}

void TakeLines(DoorSession& s, const std::vector<std::string>& l) {
  s.userRecordNumber = TextToInt16(l[0]);
  s.userName = l[1];
  s.password = l[2];
  s.firstName = l[3];
  s.baudText = TextToInt32(l[4]) == 0 ? "LOCAL" : l[4];
  s.comPort = TextToInt16(l[5]);
  s.minutesLeft = TextToInt16(l[6]);
  s.sfLine8 = TextToInt32(l[7]);
  s.sfLine9 = l[8];
  s.sfAnsiText = l[9];
  if (IsTrue(l[9])) {
    s.ansiGraphics = true;
    s.ansiEnabled = true;
  }
  s.securityLevel = TextToInt32(l[10]);
  s.totalUploads = TextToInt32(l[11]);
  s.totalDownloads = TextToInt32(l[12]);
  s.minutesAllowed = TextToInt16(l[13]);
  s.sfLogonSeconds = TextToInt32(l[14]);
  // Hours and minutes without leading zeros: 32700 is "9:5". The logon minute
  // stays the door's start.
  s.logonTime = PlainNumber(s.sfLogonSeconds / kSecondsPerHour) + ":" +
                PlainNumber(s.sfLogonSeconds % kSecondsPerHour / kSecondsPerMinute);
  s.sfLine16Seconds = LineSixteenSeconds(l[15]);
  s.sfLine17 = l[16];
  s.sfLine18 = l[17];
  s.sfLine19 = l[18];
  s.sfLine20 = l[19];
  if (IsTrue(l[20])) s.errorCorrecting = true;
  s.sfLine22 = l[21];
  s.sfLine23 = l[22];
  s.nodeNumber = TextToInt16(l[23]);
  s.sfLine25 = TextToInt32(l[24]);
  s.filesToday = TextToInt32(l[25]);
  s.maxDailyDownloadK = TextToInt32(l[26]);
  s.dailyDownloadK = TextToInt32(l[27]);
  s.totalKUp = TextToInt32(l[28]);
  s.totalKDown = TextToInt32(l[29]);
  s.homePhone = l[30];
  s.city = l[31];
  if (!l[32].empty()) s.extraLastLine = l[32];
}

}  // namespace

void ReadSfDoors(DoorSession& s, const DropContext& ctx) {
  s.dropFileKind = kDropSfDoors;
  s.screenDisplay = true;
  s.lastCallDate = TodayMmDdYy(ctx);
  LogonAtNow(s, ctx);
  s.timesOn = 1;
  CheckDropFile(s.dropFilePath, kSfDoorsTag);
  WithLineTag(kSfDoorsTag, [&] { TakeLines(s, ReadFormatLines(s, kSfDoorsLines, true)); });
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
  // Line 33 is optional; it is also written (empty) when lines followed it.
  if (!s.extraLastLine.empty() || !s.extraDropLines.empty()) l.push_back(s.extraLastLine);
  WriteFormatLines(s, std::move(l));
}

}  // namespace hw
