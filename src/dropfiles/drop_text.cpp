// Shared line and field helpers of the drop-file readers and writers.
#include "dropfiles/drop_text.hpp"

#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"

namespace hw {

// Lines a BBS may add past a format's own; a file with more is no drop file, and
// the limit keeps a huge one from filling memory.
constexpr size_t kMaxExtraLines = 256;

// DOS software may end a text file with Ctrl-Z; nothing from there on is text.
void CutAtDosEnd(std::vector<std::string>& lines) {
  constexpr char kDosEnd = '\x1A';
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t at = lines[i].find(kDosEnd);
    if (at == std::string::npos) continue;
    lines[i].resize(at);
    lines.resize(lines[i].empty() ? i : i + 1);
    return;
  }
}

std::vector<std::string> ReadFormatLines(DoorSession& s, size_t count, bool trim) {
  std::vector<std::string> all = ReadTextLines(s.dropFilePath, count + kMaxExtraLines);
  CutAtDosEnd(all);
  s.extraDropLines.clear();
  if (all.size() > count) {
    s.extraDropLines.assign(all.begin() + static_cast<std::ptrdiff_t>(count), all.end());
    all.resize(count);
  }
  s.dropLinesRead = static_cast<int16_t>(all.size());
  all.resize(count);
  if (trim) {
    for (std::string& line : all) line = Trim(line);
  }
  return all;
}

void WriteFormatLines(const DoorSession& s, std::vector<std::string> lines) {
  lines.insert(lines.end(), s.extraDropLines.begin(), s.extraDropLines.end());
  WriteTextFileAtomic(s.dropFilePath, lines);
}

std::string Mid(std::string_view text, size_t start, size_t len) {
  if (start < 1 || start > text.size()) return {};
  return std::string(text.substr(start - 1, len));
}

std::string Right(std::string_view text, size_t len) {
  if (len >= text.size()) return std::string(text);
  return std::string(text.substr(text.size() - len));
}

int16_t PortNumberOf(std::string_view portLine) {
  if (portLine.size() < 3) {
    throw RuntimeError(kErrIllegalFunctionCall, 0, "port line shorter than three characters");
  }
  return TextToInt16(portLine.substr(3));
}

int16_t MinuteOfText(std::string_view hhmm) {
  return static_cast<int16_t>(TextToInt16(Mid(hhmm, 1, 2)) * 60 + TextToInt16(Right(hhmm, 2)));
}

void TakeLogonLine(DoorSession& s, const std::string& line) {
  s.logonTimeText = line;
  s.logonTime = Trim(Mid(line, 1, 5));
  s.logonMinute = MinuteOfText(s.logonTime);
}

void LogonAtNow(DoorSession& s, const DropContext& ctx) {
  s.logonTime = HourMinuteText(ctx.now);
  s.logonMinute = static_cast<int16_t>(MinuteOfDay(ctx.now));
}

std::string TodayMmDdYy(const DropContext& ctx) {
  return TwoDigits(ctx.now.month) + "-" + TwoDigits(ctx.now.day) + "-" +
         TwoDigits(ctx.now.year % 100);
}

uint8_t ByteValue(int32_t value) {
  if (value < 0 || value > 255) {
    throw RuntimeError(kErrIllegalFunctionCall, 0, "value does not fit one byte");
  }
  return static_cast<uint8_t>(value);
}

void CheckDropFile(std::string_view path, int16_t lineTag) {
  if (!FileLength(path).has_value()) throw MissingDropFile{lineTag};
}

}  // namespace hw
