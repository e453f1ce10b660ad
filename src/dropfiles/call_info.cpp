// CALLINFO.BBS: the 36-line drop file with its one-digit speed codes.
#include <algorithm>
#include <array>
#include <utility>

#include "dropfiles/drop_files.hpp"
#include "dropfiles/drop_text.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

constexpr int16_t kCallInfoTag = 20;
constexpr size_t kCallInfoLines = 36;

// Speed code of line 2 and the rate it stands for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kSpeedCodes = {{
    {"0", "2400"},
    {"1", "300"},
    {"2", "1200"},
    {"3", "9600"},
    {"4", "19200"},
    {"5", "LOCAL"},
}};

// Code "3" gives "9600"; text that is no code comes back unchanged, so a file may also hold a
// plain rate such as "38400".
std::string RateOfCode(const std::string& code) {
  for (const auto& [c, rate] : kSpeedCodes) {
    if (code == c) return std::string(rate);
  }
  return code;
}

// The same table searched by rate. A rate without a code is written as it stands, and RateOfCode
// then reads it back unchanged.
std::string CodeOfRate(const std::string& rate) {
  for (const auto& [c, r] : kSpeedCodes) {
    if (rate == r) return std::string(c);
  }
  return rate;
}

// Text and flag change together: the time checks skip the line refresh only when both say local.
void GoLocal(DoorSession& s) {
  s.baudText = "LOCAL";
  s.localMode = true;
}

// Lines 31 to 36 are optional; a call needs the others, a caller's name, the
// minutes left and the port.
void CheckLines(const DropLines& l) {
  constexpr size_t kRequiredLines = 30;
  l.Require(kRequiredLines);
  l.Name(0);
  l.MustBeNumber(4);
  l.Port(28);
}

void TakeLines(DoorSession& s, DropLines& l) {
  s.userName = l[0];
  s.baudText = RateOfCode(l[1]);
  if (s.baudText == "LOCAL") s.localMode = true;
  s.city = l[2];
  s.securityLevel = l.Clamped32(3);
  s.minutesLeft = l.Clamped16(4);
  s.graphicsMode = l[5];
  // An exact match: "color" in small letters leaves ANSI off, though graphicsMode still keeps the
  // text.
  s.ansiEnabled = l[5] == "COLOR";
  s.password = l[6];
  s.userRecordNumber = l.Carried16(7);
  s.isSysop = s.userRecordNumber == 1;
  // line 9 (minutes used) is written, not read
  s.callInfoLine10 = l[9];
  TakeLogonLine(s, l[10]);
  s.conferencesJoined = l[11];
  s.filesToday = l.Carried32(12);
  s.maxDailyDownloadK = l.Carried32(13);
  s.dailyDownloadK = l.Carried32(14);
  s.callInfoLine16 = l.Carried32(15);
  s.homePhone = l[16];
  s.callInfoLine18 = l[17];
  // Only this copy gets dashes, "12/31/94" becoming "12-31-94"; callInfoLine18 keeps the line as
  // read for WriteCallInfo.
  s.lastCallDate = Mid(l[17], 1, 8);
  for (char& c : s.lastCallDate) {
    if (c == '/') c = '-';
  }
  s.expertMode = l[18];
  s.defaultProtocol = l[19];
  s.lastNewFilesScan = l[20];
  s.timesOn = l.Carried16(21);
  s.pageLength = l.Carried16(22);
  s.callInfoLine24 = l[23];
  s.totalUploads = l.Carried32(24);
  s.totalDownloads = l.Carried32(25);
  s.callInfoLine27 = l[26];
  s.callInfoLine28 = l[27];
  if (Upper(l[27]) == "LOCAL") GoLocal(s);
  s.comPortText = l[28];
  s.comPort = l.Port(28);
  // comPortText still holds the line as read, so the file gets its own port text back.
  if (!IsCallPort(s.comPort)) {
    s.comPort = 0;
    GoLocal(s);
  }
  s.birthDate = l[29];
  // From here on an empty or absent optional line leaves the session's present value alone.
  if (!l[30].empty()) s.lockedRateText = l[30];
  if (!l[31].empty()) s.callInfoLine32 = l[31];
  if (!l[32].empty()) {
    s.connectString = l[32];
    if (l[32].find("MNP") != std::string::npos) s.errorCorrecting = true;
  }
  if (!l[33].empty()) s.callInfoLine34 = l[33];
  s.nodeNumber = 1;
  // Zero and negative numbers become node 1, the same as an empty line.
  if (!l[34].empty()) s.nodeNumber = std::max<int16_t>(l.Int16(34), 1);
  if (!l[35].empty()) s.callInfoLine36 = l[35];
  // The level, the time left and the time used are the door's to write.
  l.KeepEmptyLines({4, 5, 9});
}

}  // namespace

void ReadCallInfo(DoorSession& s, const DropContext&) {
  s.dropFileKind = kDropCallInfo;
  CheckDropFile(s.dropFilePath, kCallInfoTag);
  WithLineTag(kCallInfoTag, [&] {
    DropLines lines(s, kCallInfoLines, true);
    CheckLines(lines);
    TakeLines(s, lines);
  });
  s.screenDisplay = true;
}

void WriteCallInfo(const DoorSession& s, const DropContext&) {
  WriteFormatLines(s, {
                          s.userName,
                          CodeOfRate(s.baudText),
                          s.city,
                          PlainNumber(s.securityLevel),
                          PlainNumber(s.minutesRemaining),
                          s.graphicsMode,
                          s.password,
                          PlainNumber(s.userRecordNumber),
                          PlainNumber(s.minutesUsed),
                          s.callInfoLine10,
                          s.logonTimeText,
                          s.conferencesJoined,
                          PlainNumber(s.filesToday),
                          PlainNumber(s.maxDailyDownloadK),
                          PlainNumber(s.dailyDownloadK),
                          PlainNumber(s.callInfoLine16),
                          s.homePhone,
                          s.callInfoLine18,
                          s.expertMode,
                          s.defaultProtocol,
                          s.lastNewFilesScan,
                          PlainNumber(s.timesOn),
                          PlainNumber(s.pageLength),
                          s.callInfoLine24,
                          PlainNumber(s.totalUploads),
                          PlainNumber(s.totalDownloads),
                          s.callInfoLine27,
                          s.callInfoLine28,
                          s.comPortText,
                          s.birthDate,
                          s.lockedRateText,
                          s.callInfoLine32,
                          s.connectString,
                          s.callInfoLine34,
                          PlainNumber(s.nodeNumber),
                          s.callInfoLine36,
                      });
}

}  // namespace hw
