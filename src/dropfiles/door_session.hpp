#pragma once
// The one session record: the caller, the line, the terminal, the time, the
// sysop's switches, the drop-file kind and the values kept only to be written
// back to the drop file. Texts are CP437 bytes; flags are bools (a file that
// stores a flag as a number is written by its own writer).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hw {

enum DropFileKind : int16_t {
  kDropNone = 0,
  kDropPcboardSys = 1,
  kDropUsersSys = 2,
  kDropDoorSys = 3,
  kDropCallInfo = 4,
  kDropDorinfo = 6,
  kDropSfDoors = 7,
  kDropUserInfo = 8,
  kDropGtUser = 9,
  kDropTriBbs = 10,
  kDropDoor32 = 11,
  kDropChainTxt = 12,
};

// A line of a text drop file that goes back as it was read, whatever the writer
// makes of the session: a number too large for its field, an empty line the door
// does not fill. With whileValue, only while the writer still writes that value
// (a level held to its range goes back as read unless the sysop changed it).
struct KeptDropLine {
  size_t index = 0;  // 0 is line 1
  std::string text;
  std::optional<int64_t> whileValue;
  bool operator==(const KeptDropLine&) const = default;
};

struct DoorSession {
  // Configuration and files
  std::string dropFilePath, bbsName, sysopFirstName, sysopLastName, sysopFullName;
  int16_t dropFileKind = 0;
  std::string usersFilePath;
  int16_t usersSysVersion = 0;
  std::string programTitle, programName, programVersion;
  std::string bulletinFileName;

  // Caller identity
  std::string userName, firstName, lastName, aliasName, password, city, homePhone, workPhone,
      birthDate;
  int16_t userRecordNumber = 0;
  bool isSysop = false;
  int32_t securityLevel = 0;
  // The level the caller came in with (shown beside the current one on the status
  // line, so the sysop sees what the arrow keys changed).
  int32_t startSecurityLevel = 0;
  std::string userComment, expertMode, defaultProtocol;
  int16_t pageLength = 0;
  std::string lastCallDate, lastCallTime, expirationDate;
  int16_t timesOn = 0;

  // Line and terminal
  int16_t comPort = 0;
  std::string comPortText, baudText, connectRateText, lockedRateText;
  bool localMode = false;
  int16_t nodeNumber = 0;
  int16_t parityBits = 0;
  bool errorCorrecting = false;
  std::string graphicsMode;
  bool ansiEnabled = false, ansiGraphics = false, screenDisplay = false;
  bool printerOn = false, pageBell = false, callerAlarm = false;

  // Time (minutes unless named otherwise)
  int16_t minutesLeft = 0;
  std::string logonTime;
  int16_t logonMinute = 0, doorStartMinute = 0, currentMinute = 0, minutesInDoor = 0,
          minutesUsed = 0, timeAdjust = 0, minutesRemaining = 0, minutesAllowed = 0,
          elapsedMinutes = 0;
  // The steady clock's reading when doorStartMinute began: the minutes in the
  // door are counted on it, so a step of the time of day takes none away.
  int64_t doorStartSteadyMs = 0;
  std::string secondsLeftText, eventTime;
  int16_t timeCredits = 0;

  // Statistics carried for the writers
  int32_t totalUploads = 0, totalDownloads = 0, dailyDownloadK = 0, maxDailyDownloadK = 0,
          filesToday = 0;
  int16_t maxDailyFiles = 0;
  int32_t totalKUp = 0, totalKDown = 0, downloadBytesAllowed = 0, dailyDownloadBytes = 0,
          totalUploadBytes = 0, totalDownloadBytes = 0;
  int16_t messagesLeft = 0, messagesRead = 0, doorsOpened = 0, conferenceNumber = 0;
  std::string conferencesJoined, lastConference, lastNewFilesScan;
  int16_t deleteFlag = 0, defaultColour = 0;
  std::string mainDirPath, genDirPath, sysopName, ansiNgFlag, recordLockingText, dropBbsName,
      dorinfoSysopFirst, dorinfoSysopLast, dorinfoBaudLine, nodeChatStatus, sysopFlag, languageText,
      extraLastLine;

  // Kept texts and numbers, written back by the writer of the same format
  std::string callInfoLine10, logonTimeText;
  int32_t callInfoLine16 = 0;
  std::string callInfoLine18, callInfoLine24, callInfoLine27, callInfoLine28, callInfoLine32,
      connectString, callInfoLine34, callInfoLine36;
  std::string userInfoLine9, userInfoLine12, userInfoLine16;
  int16_t userInfoLine11 = 0, userInfoLine13 = 0;
  int32_t userInfoLine17 = 0, userInfoLine18 = 0;
  int32_t sfLine8 = 0, sfLogonSeconds = 0, sfLine16Seconds = 0, sfLine25 = 0;
  std::string sfLine9, sfAnsiText, sfLine17, sfLine18, sfLine19, sfLine20, sfLine22, sfLine23;
  std::string triLine15;
  bool triNoLockedRate = false;  // TRIBBS.SYS line 14 was "0": no locked rate

  // Raw records kept so that every byte not written is put back as read, and the
  // lines a BBS wrote past the ones a text format lists.
  std::string keptPcboardSys, keptUserRecord, keptUsersSys;
  std::vector<std::string> extraDropLines;
  // How many of its format's lines the text drop file had (DOOR.SYS keeps its
  // length on rewrite).
  int16_t dropLinesRead = 0;
  std::vector<KeptDropLine> keptDropLines;
  // The text drop file ended every line in a bare LF: it is written back so.
  bool dropFileLfOnly = false;
  // The caller's line a drop file names (DOOR32.SYS): "fd:N" or "stdio", taken
  // as HATCHWORK_COMn would be; empty for the port's usual mapping.
  std::string callerLine;

  // Framework state
  int16_t cursorRow = 1, cursorColumn = 1;
  bool suppressColourCodes = false;
  bool sysopHelpShown = false;
  std::string commandTail;  // the command tail as given
  std::string commandLine;  // upper-cased, cut after its first blank
  int16_t irqNumber = 0;
  bool useFossil = false;
  uint16_t fossilStatus = 0;
  int32_t lastKeySeconds = 0;  // on the steady clock (Clock::SteadySeconds)
  std::string inputText;
  bool noNewlineOnce = false;
  int16_t keyboardTimeoutSeconds = 0;
  bool chatActive = false;
  // Constant texts made at start-up
  std::string crlf = "\r\n", esc = "\x1b", bs = "\b", blank = " ";
};

}  // namespace hw
