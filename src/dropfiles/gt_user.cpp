// GTUSER.BBS: one line of blank-separated words; read only.
#include <algorithm>
#include <array>
#include <cstdint>

#include "dropfiles/drop_files.hpp"
#include "dropfiles/drop_text.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

constexpr int16_t kGtUserTag = 45;
constexpr size_t kBlanks = 9;

// The access character as a level: z..a are 1..26, Z..A 27..52, 9..0 53..62.
int32_t LevelOfAccess(char c) {
  if (c >= 'a' && c <= 'z') return 'z' - c + 1;
  if (c >= 'A' && c <= 'Z') return 'Z' - c + 27;
  if (c >= '0' && c <= '9') return '9' - c + 53;
  return 63;
}

// Positions (0-based) of the first nine blanks; the seventh is searched from
// two characters after the sixth, as the BBS lays the line out. A blank that is
// not there is taken as the end of the line, so later fields are empty.
std::array<size_t, kBlanks + 1> BlankPositions(const std::string& line) {
  std::array<size_t, kBlanks + 1> p{};
  p[0] = std::string::npos;  // "before the line": field 1 starts at 0
  size_t from = 0;
  for (size_t k = 1; k <= kBlanks; ++k) {
    if (k > 1) from = p[k - 1] + (k == 7 ? 2 : 1);
    const size_t found = from >= line.size() ? std::string::npos : line.find(' ', from);
    p[k] = found == std::string::npos ? line.size() : found;
  }
  return p;
}

// Field k: the text between blank k-1 and blank k, trimmed.
std::string Field(const std::string& line, const std::array<size_t, kBlanks + 1>& p, size_t k) {
  const size_t start = k == 1 ? 0 : p[k - 1] + 1;
  if (start >= line.size() || p[k] <= start) return {};
  return Trim(line.substr(start, p[k] - start));
}

void TakeRate(DoorSession& s, const std::string& rate) {
  if (const size_t comma = rate.find(','); comma != std::string::npos) {
    s.lockedRateText = TrimLeft(rate.substr(0, comma));
    s.baudText = TrimRight(rate.substr(comma + 1));
  } else {
    s.baudText = rate;
  }
  if (rate.find("LOCAL") != std::string::npos) {
    s.baudText = "LOCAL";
    s.localMode = true;
  }
}

// A call needs the line, a caller's first name (word 2) and the minutes left
// and allowed (words 8 and 9).
void CheckLine(const DoorSession& s, const std::vector<std::string>& lines) {
  const std::string name = DropFileName(s.dropFilePath);
  if (lines.empty()) {
    throw RuntimeError(kErrInputPastEnd, 0, name + " line 1: missing (the file is empty)");
  }
  const std::string line = Trim(lines[0]);
  const auto p = BlankPositions(line);
  const auto refuse = [&](const std::string& why) {
    throw RuntimeError(kErrIllegalFunctionCall, 0,
                       name + " line 1: " + ShownValue(line) + " " + why);
  };
  if (!HoldsText(Field(line, p, 2))) refuse("names no caller");
  if (!HoldsNumber(Field(line, p, 8)) || !HoldsNumber(Field(line, p, 9))) {
    refuse("holds no minutes left (words 8 and 9)");
  }
}

void TakeLine(DoorSession& s, const std::string& line, const DropContext& ctx) {
  const auto p = BlankPositions(line);
  s.securityLevel = line.empty() ? 63 : LevelOfAccess(line[0]);
  s.firstName = Field(line, p, 2);
  s.lastName = Field(line, p, 3);
  if (s.lastName == ";") s.lastName = " ";
  s.userName = s.firstName + " " + s.lastName;
  if (line.find(" SY ") != std::string::npos) s.isSysop = true;
  TakeRate(s, Field(line, p, 5));
  if (Field(line, p, 6) == "ANSI") s.ansiEnabled = true;
  s.lastCallDate = Field(line, p, 7);
  const int timeLeft = TextToInt16Clamped(Field(line, p, 8));
  const int timeLimit = TextToInt16Clamped(Field(line, p, 9));
  s.logonTime = Right(line, 5);
  s.logonMinute = MinuteOfText(s.logonTime);
  // Minutes since logon; a call that began before midnight is still counted
  // from its logon.
  const int elapsed = MinutesBetween(s.logonMinute, MinuteOfDay(ctx.now));
  // The time left is held to its field's range like the other formats' time.
  const int minutesLeft = std::min(timeLeft, timeLimit) - elapsed;
  s.minutesLeft = static_cast<int16_t>(std::clamp(minutesLeft, INT16_MIN + 0, INT16_MAX + 0));
}

}  // namespace

void ReadGtUser(DoorSession& s, const DropContext& ctx) {
  s.dropFileKind = kDropGtUser;
  CheckDropFile(s.dropFilePath, kGtUserTag);
  WithLineTag(kGtUserTag, [&] {
    const std::vector<std::string> lines = ReadDropText(s).lines;
    CheckLine(s, lines);
    TakeLine(s, Trim(lines[0]), ctx);
  });
  s.screenDisplay = true;
}

}  // namespace hw
