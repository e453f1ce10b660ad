/*
 * Turns a session record into name and value lines by walking a table of member pointers and
 * comparing each member with a default-constructed session. The table fixes the order, the printed
 * name and how much of a text may be shown. A visitor then picks the format from the member's
 * type. Members equal to the default are skipped, except one marked secret, which is listed either
 * way but without its contents.
 */
#include "session_fields.hpp"

#include <type_traits>
#include <variant>

#include "text_encoding.hpp"

namespace zqtool {
namespace {

using Session = hw::DoorSession;
using Member =
    std::variant<std::string Session::*, int16_t Session::*, int32_t Session::*,
                 uint16_t Session::*, bool Session::*, std::vector<std::string> Session::*,
                 std::vector<hw::KeptDropLine> Session::*>;

// How much of a text member may be printed: the text, whether it is set, or its size. The latter
// two change the output of std::string members alone, since the branches for other types in
// AddField do not pass this on.
enum class Shown { kValue, kSecret, kLength };

// One row of the table below. The variant lets members of different types share one array; a
// member of a new type needs an alternative in it, and a branch in AddField unless std::to_string
// can print it.
struct Field {
  const char* name;
  Member member;
  Shown shown = Shown::kValue;
};

// The name written once, so that the printed name is always the member's.
#define ZQ_FIELD(member, ...) \
  Field { #member, &Session::member __VA_OPT__(, ) __VA_ARGS__ }

// Every member of the session, in its order; a member added there belongs here too.
const Field kFields[] = {
    ZQ_FIELD(dropFilePath),
    ZQ_FIELD(bbsName),
    ZQ_FIELD(sysopFirstName),
    ZQ_FIELD(sysopLastName),
    ZQ_FIELD(sysopFullName),
    ZQ_FIELD(dropFileKind),
    ZQ_FIELD(usersFilePath),
    ZQ_FIELD(usersSysVersion),
    ZQ_FIELD(programTitle),
    ZQ_FIELD(programName),
    ZQ_FIELD(programVersion),
    ZQ_FIELD(bulletinFileName),

    ZQ_FIELD(userName),
    ZQ_FIELD(firstName),
    ZQ_FIELD(lastName),
    ZQ_FIELD(aliasName),
    ZQ_FIELD(password, Shown::kSecret),
    ZQ_FIELD(city),
    ZQ_FIELD(homePhone),
    ZQ_FIELD(workPhone),
    ZQ_FIELD(birthDate),
    ZQ_FIELD(userRecordNumber),
    ZQ_FIELD(isSysop),
    ZQ_FIELD(securityLevel),
    ZQ_FIELD(startSecurityLevel),
    ZQ_FIELD(userComment),
    ZQ_FIELD(expertMode),
    ZQ_FIELD(defaultProtocol),
    ZQ_FIELD(pageLength),
    ZQ_FIELD(lastCallDate),
    ZQ_FIELD(lastCallTime),
    ZQ_FIELD(expirationDate),
    ZQ_FIELD(timesOn),

    ZQ_FIELD(comPort),
    ZQ_FIELD(comPortText),
    ZQ_FIELD(baudText),
    ZQ_FIELD(connectRateText),
    ZQ_FIELD(lockedRateText),
    ZQ_FIELD(localMode),
    ZQ_FIELD(nodeNumber),
    ZQ_FIELD(parityBits),
    ZQ_FIELD(errorCorrecting),
    ZQ_FIELD(graphicsMode),
    ZQ_FIELD(ansiEnabled),
    ZQ_FIELD(ansiGraphics),
    ZQ_FIELD(screenDisplay),
    ZQ_FIELD(printerOn),
    ZQ_FIELD(pageBell),
    ZQ_FIELD(callerAlarm),

    ZQ_FIELD(minutesLeft),
    ZQ_FIELD(logonTime),
    ZQ_FIELD(logonMinute),
    ZQ_FIELD(doorStartMinute),
    ZQ_FIELD(currentMinute),
    ZQ_FIELD(minutesInDoor),
    ZQ_FIELD(minutesUsed),
    ZQ_FIELD(timeAdjust),
    ZQ_FIELD(minutesRemaining),
    ZQ_FIELD(minutesAllowed),
    ZQ_FIELD(elapsedMinutes),
    ZQ_FIELD(secondsLeftText),
    ZQ_FIELD(eventTime),
    ZQ_FIELD(timeCredits),

    ZQ_FIELD(totalUploads),
    ZQ_FIELD(totalDownloads),
    ZQ_FIELD(dailyDownloadK),
    ZQ_FIELD(maxDailyDownloadK),
    ZQ_FIELD(filesToday),
    ZQ_FIELD(maxDailyFiles),
    ZQ_FIELD(totalKUp),
    ZQ_FIELD(totalKDown),
    ZQ_FIELD(downloadBytesAllowed),
    ZQ_FIELD(dailyDownloadBytes),
    ZQ_FIELD(totalUploadBytes),
    ZQ_FIELD(totalDownloadBytes),
    ZQ_FIELD(messagesLeft),
    ZQ_FIELD(messagesRead),
    ZQ_FIELD(doorsOpened),
    ZQ_FIELD(conferenceNumber),
    ZQ_FIELD(conferencesJoined),
    ZQ_FIELD(lastConference),
    ZQ_FIELD(lastNewFilesScan),
    ZQ_FIELD(deleteFlag),
    ZQ_FIELD(defaultColour),
    ZQ_FIELD(mainDirPath),
    ZQ_FIELD(genDirPath),
    ZQ_FIELD(sysopName),
    ZQ_FIELD(ansiNgFlag),
    ZQ_FIELD(recordLockingText),
    ZQ_FIELD(dropBbsName),
    ZQ_FIELD(dorinfoSysopFirst),
    ZQ_FIELD(dorinfoSysopLast),
    ZQ_FIELD(dorinfoBaudLine),
    ZQ_FIELD(nodeChatStatus),
    ZQ_FIELD(sysopFlag),
    ZQ_FIELD(languageText),
    ZQ_FIELD(extraLastLine),

    ZQ_FIELD(callInfoLine10),
    ZQ_FIELD(logonTimeText),
    ZQ_FIELD(callInfoLine16),
    ZQ_FIELD(callInfoLine18),
    ZQ_FIELD(callInfoLine24),
    ZQ_FIELD(callInfoLine27),
    ZQ_FIELD(callInfoLine28),
    ZQ_FIELD(callInfoLine32),
    ZQ_FIELD(connectString),
    ZQ_FIELD(callInfoLine34),
    ZQ_FIELD(callInfoLine36),
    ZQ_FIELD(userInfoLine9),
    ZQ_FIELD(userInfoLine12),
    ZQ_FIELD(userInfoLine16),
    ZQ_FIELD(userInfoLine11),
    ZQ_FIELD(userInfoLine13),
    ZQ_FIELD(userInfoLine17),
    ZQ_FIELD(userInfoLine18),
    ZQ_FIELD(sfLine8),
    ZQ_FIELD(sfLogonSeconds),
    ZQ_FIELD(sfLine16Seconds),
    ZQ_FIELD(sfLine25),
    ZQ_FIELD(sfLine9),
    ZQ_FIELD(sfAnsiText),
    ZQ_FIELD(sfLine17),
    ZQ_FIELD(sfLine18),
    ZQ_FIELD(sfLine19),
    ZQ_FIELD(sfLine20),
    ZQ_FIELD(sfLine22),
    ZQ_FIELD(sfLine23),
    ZQ_FIELD(triLine15),
    ZQ_FIELD(triNoLockedRate),

    ZQ_FIELD(keptPcboardSys, Shown::kLength),
    ZQ_FIELD(keptUserRecord, Shown::kLength),
    ZQ_FIELD(keptUsersSys, Shown::kLength),
    ZQ_FIELD(extraDropLines),
    ZQ_FIELD(dropLinesRead),
    ZQ_FIELD(keptDropLines),
    ZQ_FIELD(dropFileLfOnly),
    ZQ_FIELD(callerLine),

    ZQ_FIELD(cursorRow),
    ZQ_FIELD(cursorColumn),
    ZQ_FIELD(suppressColourCodes),
    ZQ_FIELD(sysopHelpShown),
    ZQ_FIELD(commandTail),
    ZQ_FIELD(commandLine),
    ZQ_FIELD(irqNumber),
    ZQ_FIELD(useFossil),
    ZQ_FIELD(fossilStatus),
    ZQ_FIELD(lastKeySeconds),
    ZQ_FIELD(inputText),
    ZQ_FIELD(noNewlineOnce),
    ZQ_FIELD(keyboardTimeoutSeconds),
    ZQ_FIELD(chatActive),
    ZQ_FIELD(crlf),
    ZQ_FIELD(esc),
    ZQ_FIELD(bs),
    ZQ_FIELD(blank),
};

#undef ZQ_FIELD

// Control bytes come out as "^X", so a damaged text still fits on one line of the report.
std::string Quoted(const std::string& cp437) { return "\"" + Cp437ToUtf8(cp437) + "\""; }

// Gives the printable form of one text member. The secret and length cases return before the text
// is converted, so its bytes do not reach the result.
std::string TextValue(const std::string& text, Shown shown) {
  switch (shown) {
    case Shown::kSecret:
      return text.empty() ? "(empty)" : "(set)";
    case Shown::kLength:
      return "(" + std::to_string(text.size()) + " bytes)";
    case Shown::kValue:
      break;
  }
  return Quoted(text);
}

// Appends the lines for one member to out: none when it holds the default, one for a single value,
// and one per element for a list.
void AddField(const Session& s, const Field& f, std::vector<FieldLine>& out) {
  // Built once, at the first call, and shared as the baseline for every later comparison.
  static const Session kFresh;
  std::visit(
      [&](auto m) {
        using T = std::remove_cvref_t<decltype(s.*m)>;
        // A secret field passes even when unchanged, so that an unset password is reported as
        // "(empty)" instead of being absent.
        if (s.*m == kFresh.*m && f.shown != Shown::kSecret) return;
        // The choice is made at compile time because the branches do not compile for each other's
        // types: std::to_string, for one, does not take a string or a vector.
        if constexpr (std::is_same_v<T, std::string>) {
          out.push_back({f.name, TextValue(s.*m, f.shown)});
        } else if constexpr (std::is_same_v<T, bool>) {
          // Needs its own branch ahead of the numbers, where a flag would print as 1 or 0.
          out.push_back({f.name, s.*m ? "true" : "false"});
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          // Elements are numbered from 1, so the second of extraDropLines is named
          // "extraDropLines[2]".
          for (size_t i = 0; i < (s.*m).size(); ++i) {
            out.push_back(
                {std::string(f.name) + "[" + std::to_string(i + 1) + "]", Quoted((s.*m)[i])});
          }
        } else if constexpr (std::is_same_v<T, std::vector<hw::KeptDropLine>>) {
          for (const hw::KeptDropLine& kept : s.*m) {
            std::string value = Quoted(kept.text);
            // The suffix appears only for an entry that carries a whileValue; one holding 30 ends
            // in " while 30".
            if (kept.whileValue) value += " while " + std::to_string(*kept.whileValue);
            out.push_back(
                {std::string(f.name) + "[line " + std::to_string(kept.index + 1) + "]", value});
          }
        } else {
          // The integer members arrive here; the 16-bit ones are promoted to int and print in
          // decimal.
          out.push_back({f.name, std::to_string(s.*m)});
        }
      },
      f.member);
}

}  // namespace

// The lines follow the order of kFields, since each call appends to the same list.
std::vector<FieldLine> ChangedSessionFields(const hw::DoorSession& s) {
  std::vector<FieldLine> out;
  for (const Field& f : kFields) AddField(s, f, out);
  return out;
}

}  // namespace zqtool
