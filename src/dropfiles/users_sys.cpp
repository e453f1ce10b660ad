// USERS.SYS sessions: PCBOARD.SYS, PCBOARD.DAT and the user file as for a
// PCBOARD.SYS session, then the caller's whole record from USERS.SYS.
#include <array>

#include "dropfiles/drop_files.hpp"
#include "dropfiles/drop_text.hpp"
#include "dropfiles/pcboard_records.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/little_endian.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

constexpr size_t kShortLayoutSize = 258;  // bytes, versions below 1500 or files that short
constexpr size_t kAliasLayoutSize = 285;  // bytes, version 1500 and later
constexpr int16_t kAliasLayoutVersion = 1500;

// USERS.SYS offsets (bytes) and widths.
namespace us {
constexpr size_t kVersion = 0;
constexpr size_t kDoorMark = 39;
constexpr size_t kName = 40, kNameWidth = 26;
constexpr size_t kCity = 66, kCityWidth = 25;
constexpr size_t kPassword = 91, kPasswordWidth = 13;
constexpr size_t kWorkPhone = 104, kHomePhone = 118, kPhoneWidth = 14;
constexpr size_t kTimeOn = 134, kTimeOnWidth = 6;
constexpr size_t kExpert = 140;
constexpr size_t kProtocol = 141;
constexpr size_t kSecurity = 145;
constexpr size_t kTimesOn = 147;
constexpr size_t kPageLength = 149;
constexpr size_t kUploads = 150, kDownloads = 152;
constexpr size_t kDailyDownloadBytes = 154;
constexpr size_t kComment = 158, kCommentWidth = 31;
constexpr size_t kElapsed = 220;
constexpr size_t kExpirationDay = 222;
constexpr size_t kConference = 226;
constexpr size_t kTotalDownloadBytes = 228, kTotalUploadBytes = 232;
constexpr size_t kDeleteFlag = 236;
constexpr size_t kMessagesRead = 250, kMessagesLeft = 254;
constexpr size_t kAliasFlag = 258;
constexpr size_t kAlias = 259, kAliasWidth = 26;
}  // namespace us

static_assert(us::kMessagesLeft + 4 == kShortLayoutSize, "the short layout ends with the messages");
static_assert(us::kAlias + us::kAliasWidth == kAliasLayoutSize,
              "the long layout ends with the alias");

// The layout is chosen by the version word and by the file's length: PCBoard
// 15 and Synchronet write version 1530 in a file of the 258-byte layout.
size_t LayoutSize(int16_t version, uint64_t fileLength) {
  if (version >= kAliasLayoutVersion && fileLength >= kAliasLayoutSize) return kAliasLayoutSize;
  return kShortLayoutSize;
}

void TakeRecord(DoorSession& s, const std::string& rec) {
  s.userName = GetPaddedText(rec, us::kName, us::kNameWidth);
  s.city = GetPaddedText(rec, us::kCity, us::kCityWidth);
  s.password = GetPaddedText(rec, us::kPassword, us::kPasswordWidth);
  s.workPhone = GetPaddedText(rec, us::kWorkPhone, us::kPhoneWidth);
  s.homePhone = GetPaddedText(rec, us::kHomePhone, us::kPhoneWidth);
  s.expertMode = YesNo(GetU8(rec, us::kExpert) == 1);
  s.defaultProtocol = GetText(rec, us::kProtocol, 1);
  s.securityLevel = GetI16(rec, us::kSecurity);
  s.timesOn = GetI16(rec, us::kTimesOn);
  s.pageLength = GetU8(rec, us::kPageLength);
  s.totalUploads = GetI16(rec, us::kUploads);
  s.totalDownloads = GetI16(rec, us::kDownloads);
  s.dailyDownloadBytes = GetI32(rec, us::kDailyDownloadBytes);
  s.userComment = GetPaddedText(rec, us::kComment, us::kCommentWidth);
  s.elapsedMinutes = GetI16(rec, us::kElapsed);
  s.conferenceNumber = GetI16(rec, us::kConference);
  s.totalDownloadBytes = GetI32(rec, us::kTotalDownloadBytes);
  s.totalUploadBytes = GetI32(rec, us::kTotalUploadBytes);
  s.deleteFlag = GetU8(rec, us::kDeleteFlag);
  s.messagesRead = static_cast<int16_t>(GetI32(rec, us::kMessagesRead));
  s.messagesLeft = static_cast<int16_t>(GetI32(rec, us::kMessagesLeft));
  if (rec.size() == kAliasLayoutSize) {
    s.aliasName = GetText(rec, us::kAliasFlag, 1) == "0"
                      ? std::string()
                      : GetPaddedText(rec, us::kAlias, us::kAliasWidth);
  }
}

// The message counts are 32-bit in the file but 16-bit in the session: a count
// the door left alone goes back whole (a reader of 70000 messages keeps 70000),
// a changed one is stored sign-extended.
void PutMessageCount(std::string& rec, size_t off, int16_t count) {
  if (static_cast<int16_t>(GetI32(rec, off)) != count) PutI32(rec, off, count);
}

std::string UsersSysExitRecord(const DoorSession& s, const DropContext& ctx) {
  std::string rec = s.keptUsersSys;
  if (rec.size() != kShortLayoutSize && rec.size() != kAliasLayoutSize) {
    throw RuntimeError(kErrBadRecordNumber, 0, "no USERS.SYS record was read");
  }
  PutU8(rec, us::kDoorMark, 1);
  PutText(rec, us::kTimeOn, us::kTimeOnWidth, HourMinuteText(ctx.now) + " ");
  PutTextUnlessSame(rec, us::kProtocol, 1, s.defaultProtocol);
  PutU16(rec, us::kSecurity, static_cast<uint16_t>(s.securityLevel));
  PutU8(rec, us::kPageLength, ByteValue(s.pageLength));
  PutU16(rec, us::kUploads, static_cast<uint16_t>(s.totalUploads));
  PutU16(rec, us::kDownloads, static_cast<uint16_t>(s.totalDownloads));
  PutI32(rec, us::kDailyDownloadBytes, s.dailyDownloadBytes);
  PutU16(rec, us::kElapsed, static_cast<uint16_t>(s.elapsedMinutes + s.timeAdjust));
  PutU16(rec, us::kExpirationDay, static_cast<uint16_t>(DayNumber(s.expirationDate)));
  PutI16(rec, us::kConference, s.conferenceNumber);
  PutI32(rec, us::kTotalDownloadBytes, s.totalDownloadBytes);
  PutI32(rec, us::kTotalUploadBytes, s.totalUploadBytes);
  PutU8(rec, us::kDeleteFlag, ByteValue(s.deleteFlag));
  PutMessageCount(rec, us::kMessagesRead, s.messagesRead);
  PutMessageCount(rec, us::kMessagesLeft, s.messagesLeft);
  if (rec.size() == kAliasLayoutSize) {
    PutTextUnlessSame(rec, us::kAlias, us::kAliasWidth, s.aliasName);
  }
  return rec;
}

}  // namespace

std::string UsersSysFolder(const std::string& usersSysPath) {
  // The file name is cut by its length, whatever case the BBS wrote it in.
  constexpr size_t kNameLength = std::string_view("USERS.SYS").size();
  const size_t size = usersSysPath.size();
  return usersSysPath.substr(0, size >= kNameLength ? size - kNameLength : 0);
}

int32_t DayNumber(std::string_view yymmdd) {
  static constexpr std::array<int32_t, 12> kDaysBefore = {0,   31,  59,  90,  120, 151,
                                                          181, 212, 243, 273, 304, 334};
  if (Trim(yymmdd).empty()) return 0;
  const int32_t year = 1900 + TextToInt16(Mid(yymmdd, 1, 2));
  const int32_t month = TextToInt16(Mid(yymmdd, 3, 2));
  const int32_t day = TextToInt16(Mid(yymmdd, 5, 2));
  // A month that is no month adds nothing rather than ending the call.
  const int32_t before = month >= 1 && month <= 12 ? kDaysBefore[month - 1] : 0;
  return (year - 1900) * 36525 / 100 + before + day;
}

void ReadUsersSys(DoorSession& s, const DropContext& ctx) {
  s.dropFileKind = kDropUsersSys;
  ReadPcboardRecord(s, UsersSysFolder(s.dropFilePath) + "PCBOARD.SYS", PcboardKind::kUsersSys);
  ReadPcboardDat(s, ctx);
  ReadUserRecord(s, PcboardKind::kUsersSys);
  RecordFile file(s.dropFilePath, kAliasLayoutSize, RecordFile::Mode::kRead);
  const uint64_t length = FileLength(s.dropFilePath).value_or(0);
  if (length < kShortLayoutSize) {
    throw DetailedError(kErrInputPastEnd, 0,
                        DropFileName(s.dropFilePath) + ": " + std::to_string(length) +
                            " bytes, shorter than its 258-byte record");
  }
  std::string rec = file.Read(1, /*allowShort=*/true);
  s.usersSysVersion = GetI16(rec, us::kVersion);
  rec.resize(LayoutSize(s.usersSysVersion, length));
  s.keptUsersSys = rec;
  TakeRecord(s, rec);
}

void WriteUsersSys(DoorSession& s, const DropContext& ctx) {
  // All three records are made (and checked) before any file is touched.
  const std::string user = UserExitRecord(s);
  const std::string pcboard = PcboardExitRecord(s, PcboardKind::kUsersSys);
  const std::string usersSys = UsersSysExitRecord(s, ctx);
  WriteRecordInPlace(s.usersFilePath, UserRecordIndex(s), user);
  WriteRecordInPlace(UsersSysFolder(s.dropFilePath) + "PCBOARD.SYS", 1, pcboard);
  WriteRecordInPlace(s.dropFilePath, 1, usersSys);
}

}  // namespace hw
