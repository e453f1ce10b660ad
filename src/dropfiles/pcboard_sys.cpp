// PCBOARD.SYS sessions: the 128-byte drop record, PCBOARD.DAT and the caller's
// record in the BBS user file.

#include "dropfiles/drop_files.hpp"
#include "dropfiles/drop_text.hpp"
#include "dropfiles/pcboard_records.hpp"
#include "platform/env_settings.hpp"
#include "platform/files.hpp"
#include "platform/little_endian.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

// Reading runs through three files in a fixed order: the drop record gives the caller's record
// number, PCBOARD.DAT gives the path of the user file, and both are needed to fetch the caller's
// record from it. Each raw record stays in the session beside the fields decoded from it. On exit
// the fields are stored into copies of those raw records, so bytes with no field here go back as
// they came, and the copies are written over the same records. PcboardKind tells which session is
// running, as a USERS.SYS session takes fewer fields from these records.
constexpr int16_t kPcboardSysTag = 50;
constexpr int32_t kBytesPerK = 1024;

// PCBOARD.SYS offsets (bytes) and widths.
namespace pcb {
constexpr size_t kDisplay = 0, kPrinter = 2, kPageBell = 4, kCallerAlarm = 6;  // "-1" / " 0"
constexpr size_t kSysopFlag = 8;
constexpr size_t kErrorCorrecting = 9;
constexpr size_t kGraphics = 11;
constexpr size_t kNodeChat = 12;
constexpr size_t kLockedRate = 13, kRateWidth = 5;
constexpr size_t kConnectRate = 18;
constexpr size_t kUserRecord = 23;
constexpr size_t kFirstName = 25, kFirstNameWidth = 15;
constexpr size_t kPassword = 40, kPasswordWidth = 12;
constexpr size_t kLogonMinute = 52;
constexpr size_t kMinutesUsed = 54;
constexpr size_t kLogonTime = 56, kLogonTimeWidth = 5;
constexpr size_t kMinutesAllowed = 61;
constexpr size_t kDownloadK = 63;
constexpr size_t kLastConference = 65;
constexpr size_t kLanguage = 80, kLanguageWidth = 4;
constexpr size_t kUserName = 84, kUserNameWidth = 25;
constexpr size_t kMinutesLeft = 109;
constexpr size_t kNode = 111;
constexpr size_t kComPort = 125;
}  // namespace pcb

// User file offsets (bytes) and widths.
namespace usr {
constexpr size_t kCity = 25, kCityWidth = 24;
constexpr size_t kWorkPhone = 61, kHomePhone = 74, kPhoneWidth = 13;
constexpr size_t kLastCall = 87, kDateWidth = 6;
constexpr size_t kExpert = 98, kProtocol = 99;
constexpr size_t kNewFilesScan = 101;
constexpr size_t kSecurity = 107;
constexpr size_t kTimesOn = 108;
constexpr size_t kPageLength = 110;
constexpr size_t kUploads = 111, kDownloads = 113;
constexpr size_t kComment = 123, kCommentWidth = 30;
constexpr size_t kElapsed = 183;
constexpr size_t kExpiration = 185;
}  // namespace usr

// The port is one byte, so 125 + 1 + 2 = 128. Only the last offset is tied to the size; a wrong
// one further up still compiles.
static_assert(pcb::kComPort + 2 + 1 == kPcboardSysSize, "PCBOARD.SYS ends 2 bytes past the port");
static_assert(usr::kExpiration + usr::kDateWidth + 209 == kUserRecordSize,
              "the user record ends 209 unused bytes past the expiry date");

// Anything but "-1" reads as off, blanks included, and PutSwitch then stores " 0" for it.
bool SwitchOf(const std::string& rec, size_t off) { return GetText(rec, off, 2) == "-1"; }
void PutSwitch(std::string& rec, size_t off, bool on) { PutText(rec, off, 2, on ? "-1" : " 0"); }

// yymmdd of the user file as mm-dd-yy, and back. A blank date stays blank
// rather than coming back as "--".
std::string DateFromYymmdd(const std::string& field) {
  const std::string d = Trim(field);
  if (d.empty()) return {};
  // "050307" gives "03-07-05"; YymmddFromDate picks the pieces at 7, 1 and 4 to get "050307"
  // again.
  return Mid(d, 3, 2) + "-" + Mid(d, 5, 2) + "-" + Mid(d, 1, 2);
}
std::string YymmddFromDate(const std::string& date) {
  if (date.empty()) return {};
  return Mid(date, 7, 2) + Mid(date, 1, 2) + Mid(date, 4, 2);
}

std::string PcboardDatPath(const DoorSession& s, PcboardKind kind) {
  // A set PCBDAT wins for both kinds and is used as it stands.
  if (std::string fromEnv = SettingOr("PCBDAT", ""); !fromEnv.empty()) return fromEnv;
  if (kind == PcboardKind::kPcboardSys) {
    const std::string path = Trim(s.dropFilePath);
    // Trimmed first so that the last three characters are the extension: "C:\BBS\PCBOARD.SYS"
    // becomes "C:\BBS\PCBOARD.DAT". A path under three characters gives plain "DAT" instead of a
    // wrapped length.
    return path.substr(0, path.size() >= 3 ? path.size() - 3 : 0) + "DAT";
  }
  return UsersSysFolder(s.dropFilePath) + "PCBOARD.DAT";
}

}  // namespace

void ReadPcboardRecord(DoorSession& s, const std::string& path, PcboardKind kind) {
  RecordFile file(path, kPcboardSysSize, RecordFile::Mode::kRead);
  if (file.Count() < 1) {
    throw ShortPcboardSys{DropFileName(path) + ": " + std::to_string(FileLength(path).value_or(0)) +
                          " bytes, shorter than its " + std::to_string(kPcboardSysSize) +
                          "-byte record"};
  }
  const std::string rec = file.Read(1);
  s.keptPcboardSys = rec;
  s.baudText = Upper(GetPaddedText(rec, pcb::kConnectRate, pcb::kRateWidth));
  s.lockedRateText = GetPaddedText(rec, pcb::kLockedRate, pcb::kRateWidth);
  // Ends the door before any other field is taken; the raw record and both rates are already in
  // the session by then.
  if (s.baudText.empty()) throw DoorExit{0};

  const bool ownKind = kind == PcboardKind::kPcboardSys;
  s.screenDisplay = SwitchOf(rec, pcb::kDisplay);
  s.printerOn = SwitchOf(rec, pcb::kPrinter);
  s.pageBell = SwitchOf(rec, pcb::kPageBell);
  s.callerAlarm = SwitchOf(rec, pcb::kCallerAlarm);
  s.sysopFlag = GetPaddedText(rec, pcb::kSysopFlag, 1);
  s.errorCorrecting = SwitchOf(rec, pcb::kErrorCorrecting);
  const bool graphics = GetText(rec, pcb::kGraphics, 1) == "Y";
  // Reduced to "Y" or "N" here, so another byte in the record is written back as "N" unless the
  // session changes it.
  s.graphicsMode = YesNo(graphics);
  s.ansiEnabled = graphics;
  s.nodeChatStatus = GetText(rec, pcb::kNodeChat, 1);
  s.userRecordNumber = GetI16(rec, pcb::kUserRecord);
  s.isSysop = s.userRecordNumber == 1;
  s.firstName = GetPaddedText(rec, pcb::kFirstName, pcb::kFirstNameWidth);
  if (ownKind) s.password = GetPaddedText(rec, pcb::kPassword, pcb::kPasswordWidth);
  s.logonMinute = GetI16(rec, pcb::kLogonMinute);
  s.logonTime = GetPaddedText(rec, pcb::kLogonTime, pcb::kLogonTimeWidth);
  s.minutesAllowed = GetI16(rec, pcb::kMinutesAllowed);
  // Widened before the product: 100 K is 102400 bytes, past 16 bits. PcboardExitRecord divides
  // again and drops any part of a K.
  s.downloadBytesAllowed = int32_t{GetI16(rec, pcb::kDownloadK)} * kBytesPerK;
  s.lastConference = GetText(rec, pcb::kLastConference, 1);
  if (ownKind) {
    s.languageText = GetText(rec, pcb::kLanguage, pcb::kLanguageWidth);
    s.userName = GetPaddedText(rec, pcb::kUserName, pcb::kUserNameWidth);
  }
  // Only the starting value: the exit record stores minutesRemaining at this offset, not this
  // field.
  s.minutesLeft = GetI16(rec, pcb::kMinutesLeft);
  s.nodeNumber = GetU8(rec, pcb::kNode);
  s.comPort = TextToInt16(GetText(rec, pcb::kComPort, 1));
}

std::string PcboardExitRecord(const DoorSession& s, PcboardKind kind) {
  std::string rec = s.keptPcboardSys;
  // Any other size means ReadPcboardRecord kept no record in this session; the offsets below count
  // on all 128 bytes.
  if (rec.size() != kPcboardSysSize) {
    throw RuntimeError(kErrBadRecordNumber, 0, "no PCBOARD.SYS record was read");
  }
  PutSwitch(rec, pcb::kDisplay, s.screenDisplay);
  PutSwitch(rec, pcb::kPrinter, s.printerOn);
  PutSwitch(rec, pcb::kPageBell, s.pageBell);
  PutSwitch(rec, pcb::kCallerAlarm, s.callerAlarm);
  PutTextUnlessSame(rec, pcb::kSysopFlag, 1, s.sysopFlag);
  PutText(rec, pcb::kGraphics, 1, s.graphicsMode);
  PutTextUnlessSame(rec, pcb::kNodeChat, 1, s.nodeChatStatus);
  PutI16(rec, pcb::kMinutesUsed, s.minutesUsed);
  PutU16(rec, pcb::kDownloadK, static_cast<uint16_t>(s.downloadBytesAllowed / kBytesPerK));
  // ReadPcboardRecord takes the language for this kind only, so for the other the record's own
  // bytes must stay.
  if (kind == PcboardKind::kPcboardSys) {
    PutTextUnlessSame(rec, pcb::kLanguage, pcb::kLanguageWidth, Trim(s.languageText));
  }
  PutI16(rec, pcb::kMinutesLeft, s.minutesRemaining);
  return rec;
}

uint32_t UserRecordIndex(const DoorSession& s) {
  // Checked while still signed: the cast would turn -1 into 4294967295. Records count from 1, so 0
  // is refused too.
  if (s.userRecordNumber < 1) {
    throw RuntimeError(kErrBadRecordNumber, 0,
                       "user record number " + std::to_string(s.userRecordNumber) + ", below 1 (" +
                           DropFileName(s.dropFilePath) + ")");
  }
  return static_cast<uint32_t>(s.userRecordNumber);
}

void ReadUserRecord(DoorSession& s, PcboardKind kind) {
  RecordFile file(s.usersFilePath, kUserRecordSize, RecordFile::Mode::kRead);
  const std::string rec = file.Read(UserRecordIndex(s));
  s.keptUserRecord = rec;
  // Only this date is turned into mm-dd-yy; the new-files scan and expiry dates stay as stored,
  // which is why UserExitRecord converts this one alone.
  s.lastCallDate = DateFromYymmdd(GetText(rec, usr::kLastCall, usr::kDateWidth));
  s.lastNewFilesScan = GetText(rec, usr::kNewFilesScan, usr::kDateWidth);
  s.expirationDate = GetText(rec, usr::kExpiration, usr::kDateWidth);
  if (kind == PcboardKind::kUsersSys) return;
  s.city = GetPaddedText(rec, usr::kCity, usr::kCityWidth);
  s.workPhone = GetPaddedText(rec, usr::kWorkPhone, usr::kPhoneWidth);
  s.homePhone = GetPaddedText(rec, usr::kHomePhone, usr::kPhoneWidth);
  s.expertMode = GetText(rec, usr::kExpert, 1);
  s.defaultProtocol = GetText(rec, usr::kProtocol, 1);
  s.securityLevel = GetU8(rec, usr::kSecurity);
  s.timesOn = GetI16(rec, usr::kTimesOn);
  s.pageLength = GetU8(rec, usr::kPageLength);
  s.totalUploads = GetI16(rec, usr::kUploads);
  s.totalDownloads = GetI16(rec, usr::kDownloads);
  s.userComment = GetText(rec, usr::kComment, usr::kCommentWidth);
  s.elapsedMinutes = GetI16(rec, usr::kElapsed);
}

std::string UserExitRecord(const DoorSession& s) {
  std::string rec = s.keptUserRecord;
  if (rec.size() != kUserRecordSize) {
    throw RuntimeError(kErrBadRecordNumber, 0, "no user record was read");
  }
  // The BBS's own user file: a field that already holds the session's text keeps
  // its bytes, and no NUL is ever written into it.
  PutTextUnlessSame(rec, usr::kCity, usr::kCityWidth, s.city);
  PutTextUnlessSame(rec, usr::kWorkPhone, usr::kPhoneWidth, s.workPhone);
  PutTextUnlessSame(rec, usr::kHomePhone, usr::kPhoneWidth, s.homePhone);
  PutTextUnlessSame(rec, usr::kLastCall, usr::kDateWidth, YymmddFromDate(s.lastCallDate));
  PutTextUnlessSame(rec, usr::kExpert, 1, s.expertMode);
  PutTextUnlessSame(rec, usr::kProtocol, 1, s.defaultProtocol);
  PutTextUnlessSame(rec, usr::kNewFilesScan, usr::kDateWidth, s.lastNewFilesScan);
  // ByteValue throws here, while the record is still only in memory, so a level of 256 leaves the
  // user file untouched.
  PutU8(rec, usr::kSecurity, ByteValue(s.securityLevel));
  PutI16(rec, usr::kTimesOn, s.timesOn);
  PutU8(rec, usr::kPageLength, ByteValue(s.pageLength));
  // Counts are read as signed 16-bit numbers; the cast gives the same bits back, as -1 goes out as
  // 65535.
  PutU16(rec, usr::kUploads, static_cast<uint16_t>(s.totalUploads));
  PutU16(rec, usr::kDownloads, static_cast<uint16_t>(s.totalDownloads));
  PutTextUnlessSame(rec, usr::kComment, usr::kCommentWidth, s.userComment);
  PutTextUnlessSame(rec, usr::kExpiration, usr::kDateWidth, s.expirationDate);
  return rec;
}

void WriteRecordInPlace(const std::string& path, uint32_t number, const std::string& record) {
  // The record length comes from the record itself, so it must be full size: at 400 bytes record 3
  // starts at byte 800, and a shorter text would land elsewhere.
  RecordFile file(path, record.size(), RecordFile::Mode::kReadWrite);
  file.Write(number, record);
}

// dropFileKind is set first because ReadPcboardDat picks its path by it. The file check stays
// outside WithLineTag, since it is given the tag directly.
void ReadPcboardSys(DoorSession& s, const DropContext& ctx) {
  s.dropFileKind = kDropPcboardSys;
  CheckDropFile(s.dropFilePath, kPcboardSysTag);
  WithLineTag(kPcboardSysTag, [&] {
    ReadPcboardRecord(s, s.dropFilePath, PcboardKind::kPcboardSys);
    ReadPcboardDat(s, ctx);
    ReadUserRecord(s, PcboardKind::kPcboardSys);
  });
}

// PCBOARD.DAT beside the drop file (or named by PCBDAT): the user file's path
// and the sysop flag. Where it lies depends on the kind of drop file read.
void ReadPcboardDat(DoorSession& s, const DropContext&) {
  const PcboardKind kind =
      s.dropFileKind == kDropUsersSys ? PcboardKind::kUsersSys : PcboardKind::kPcboardSys;
  constexpr size_t kDatLines = 119;
  constexpr size_t kUsersFileLine = 29, kSysopLocalLine = 78;
  const std::string path = PcboardDatPath(s, kind);
  const std::vector<std::string> lines = ReadTextLines(path, kDatLines);
  // All 119 lines are demanded although only 29 and 78 are used, so a file cut short after those
  // is refused too.
  if (lines.size() < kDatLines) {
    throw RuntimeError(kErrInputPastEnd, 0,
                       path + " line " + std::to_string(lines.size() + 1) + ": missing (it has " +
                           std::to_string(lines.size()) + " of " + std::to_string(kDatLines) +
                           " lines)");
  }
  s.usersFilePath = Trim(lines[kUsersFileLine - 1]);
  // A flag from the drop record wins; "X" fills only an empty one, and PcboardExitRecord then
  // stores it in that record.
  if (TextToInt16(lines[kSysopLocalLine - 1]) == -1 && s.sysopFlag.empty()) s.sysopFlag = "X";
}

void WritePcboardSys(DoorSession& s, const DropContext&) {
  // Both records are made (and checked) before either file is touched.
  const std::string user = UserExitRecord(s);
  const std::string pcboard = PcboardExitRecord(s, PcboardKind::kPcboardSys);
  // The record number is checked again as an argument, before the file is opened. The drop record
  // goes last, so a throw from this write leaves it as it was.
  WriteRecordInPlace(s.usersFilePath, UserRecordIndex(s), user);
  WriteRecordInPlace(s.dropFilePath, 1, pcboard);
}

}  // namespace hw
