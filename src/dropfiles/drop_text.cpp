// Shared line and field helpers of the drop-file readers and writers.
#include "dropfiles/drop_text.hpp"

#include <algorithm>

#include "platform/clock.hpp"
#include "platform/env_settings.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"
#include "platform/path_problem.hpp"

namespace hw {

namespace {

// Lines of a text drop file pass through here twice. On reading, DropLines cuts or pads them to
// the format's count and converts them one at a time, refusing a bad value by file and line or
// noting text the session cannot hold. On writing, WriteFormatLines lays the noted text over the
// writer's fresh lines and adds the surplus ones. The session carries keptDropLines,
// extraDropLines and the line-end flag from one to the other, and constructing a DropLines resets
// all three, so the reader must have run on the session before the writer.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// Three letters and a digit ("COM2", "com2:"), then anything that is not one
// more letter or digit of the same word.
bool IsPortWord(std::string_view text) {
  if (text.size() < 4 || !IsLetter(text[0]) || !IsLetter(text[1]) || !IsLetter(text[2])) {
    return false;
  }
  size_t at = 3;
  while (at < text.size() && IsDigit(text[at])) ++at;
  // "COM2:" stops at the colon and passes; "COM2A" fails on the letter and "COM:" for want of a
  // digit.
  return at > 3 && (at == text.size() || !IsLetter(text[at]));
}

}  // namespace

// DOS software may end a text file with Ctrl-Z; nothing from there on is text.
void CutAtDosEnd(std::vector<std::string>& lines) {
  constexpr char kDosEnd = '\x1A';
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t at = lines[i].find(kDosEnd);
    if (at == std::string::npos) continue;
    lines[i].resize(at);
    // A Ctrl-Z at the start of a line takes that line with it, so it does not count as an empty
    // line read; after "abc" the line stays as "abc" and is the last.
    lines.resize(lines[i].empty() ? i : i + 1);
    return;
  }
}

TextFile ReadDropText(const DoorSession& s) {
  try {
    return ReadTextFile(s.dropFilePath, kMaxDropFileBytes);
  } catch (RuntimeError& e) {
    // The platform names the path it was given; the sysop knows the file by name.
    if (e.detail.rfind(s.dropFilePath, 0) == 0) {
      // The prefix test makes the substr valid: only the leading path is swapped for the file
      // name, while number and line tag pass on unchanged.
      throw DetailedError(e.number, e.lineTag,
                          DropFileName(s.dropFilePath) + e.detail.substr(s.dropFilePath.size()));
    }
    throw;
  }
}

DropLines::DropLines(DoorSession& s, size_t count, bool trim)
    : s_(s), name_(DropFileName(s.dropFilePath)) {
  TextFile file = ReadDropText(s);
  lines_ = std::move(file.lines);
  CutAtDosEnd(lines_);
  s.dropFileLfOnly = file.lfOnly;
  s.keptDropLines.clear();
  s.extraDropLines.clear();
  if (lines_.size() > count) {
    s.extraDropLines.assign(lines_.begin() + static_cast<std::ptrdiff_t>(count), lines_.end());
    lines_.resize(count);
  }
  // Counted after the surplus is cut and before the padding: for a count of 52, a file of 30 lines
  // gives 30 here and 22 empty lines below, and one of 60 gives 52 and 8 extras.
  s.dropLinesRead = static_cast<int16_t>(lines_.size());
  lines_.resize(count);
  if (trim) {
    for (std::string& line : lines_) line = Trim(line);
  }
}

void DropLines::Require(size_t needed) const {
  const size_t had = static_cast<size_t>(s_.dropLinesRead);
  if (had >= needed) return;
  throw RuntimeError(kErrInputPastEnd, 0,
                     name_ + " line " + std::to_string(had + 1) + ": missing (the file has " +
                         std::to_string(had) + " of the " + std::to_string(needed) +
                         " lines a call needs)");
}

const std::string& DropLines::Name(size_t index) const {
  if (!HoldsText(lines_[index])) Refuse(index, kErrIllegalFunctionCall, "is no caller's name");
  return lines_[index];
}

void DropLines::MustBeNumber(size_t index) const {
  if (!HoldsNumber(lines_[index])) Refuse(index, kErrIllegalFunctionCall, "is no number");
}

void DropLines::Refuse(size_t index, int16_t number, std::string_view why) const {
  throw DetailedError(number, 0,
                      name_ + " line " + std::to_string(index + 1) + ": " +
                          ShownValue(lines_[index]) + " " + std::string(why));
}

int16_t DropLines::Int16(size_t index) const {
  if (const auto value = TextToInt16IfFits(lines_[index])) return *value;
  Refuse(index, kErrOverflow, "does not fit");
}

int32_t DropLines::Int32(size_t index) const {
  if (const auto value = TextToInt32IfFits(lines_[index])) return *value;
  Refuse(index, kErrOverflow, "does not fit");
}

void DropLines::Keep(size_t index, std::optional<int64_t> whileValue) {
  s_.keptDropLines.push_back({index, lines_[index], whileValue});
}

// 40000 becomes 32767 and is noted with that number, so WriteFormatLines restores "40000" only
// while the writer's line still reads 32767.
int16_t DropLines::Clamped16(size_t index) {
  const int16_t value = TextToInt16Clamped(lines_[index]);
  if (!TextToInt16IfFits(lines_[index])) Keep(index, value);
  return value;
}

int32_t DropLines::Clamped32(size_t index) {
  const int32_t value = TextToInt32Clamped(lines_[index]);
  if (!TextToInt32IfFits(lines_[index])) Keep(index, value);
  return value;
}

// For a value that does not fit, the text is noted with no number to compare, so it replaces
// whatever the writer puts on this line, a change by the door included.
int16_t DropLines::Carried16(size_t index) {
  const int16_t value = TextToInt16Clamped(lines_[index]);
  if (!TextToInt16IfFits(lines_[index])) Keep(index, std::nullopt);
  return value;
}

int32_t DropLines::Carried32(size_t index) {
  const int32_t value = TextToInt32Clamped(lines_[index]);
  if (!TextToInt32IfFits(lines_[index])) Keep(index, std::nullopt);
  return value;
}

int16_t DropLines::Port(size_t index) const {
  try {
    return PortNumberOf(lines_[index]);
  } catch (const RuntimeError& e) {
    // PortNumberOf knows neither file nor line, so its error is raised again with both and the
    // same number.
    Refuse(index, e.number, e.number == kErrOverflow ? "does not fit" : "is no port");
  }
}

void DropLines::KeepEmptyLines(std::initializer_list<size_t> doorsLines) {
  const size_t had = static_cast<size_t>(s_.dropLinesRead);
  // Stops at the lines the file had: the padding is empty too, and keeping it would blank fields
  // the writer fills in for a short file.
  for (size_t i = 0; i < had; ++i) {
    if (!lines_[i].empty()) continue;
    if (std::find(doorsLines.begin(), doorsLines.end(), i + 1) != doorsLines.end()) continue;
    Keep(i, std::nullopt);
  }
}

std::string DropFileName(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool HoldsNumber(std::string_view text) {
  size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return false;
  if (text[at] == '+' || text[at] == '-') ++at;
  if (at < text.size() && text[at] == '.') ++at;
  return at < text.size() && IsDigit(text[at]);
}

bool HoldsText(std::string_view text) {
  for (char c : text) {
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed, and a
    // name made of such bytes alone would count as blank.
    if (static_cast<unsigned char>(c) > ' ' && c != '\x7F') return true;
  }
  return false;
}

std::string ShownValue(std::string_view value) {
  constexpr size_t kShown = 24;
  if (value.empty()) return "(empty)";
  std::string shown(value.substr(0, kShown));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7F') c = '?';
  }
  if (value.size() > kShown) shown += "...";
  return shown;
}

void WriteFormatLines(const DoorSession& s, std::vector<std::string> lines) {
  for (const KeptDropLine& kept : s.keptDropLines) {
    if (kept.index >= lines.size()) continue;
    std::string& line = lines[kept.index];
    // A held value the door changed is written as changed.
    if (kept.whileValue && TextToInt32IfFits(line) != kept.whileValue) continue;
    line = kept.text;
  }
  lines.insert(lines.end(), s.extraDropLines.begin(), s.extraDropLines.end());
  // The BBS reads the file back the moment the door exits: old or new is all
  // it needs, and no flush holds up the caller's return.
  WriteTextFileAtomic(s.dropFilePath, lines, s.dropFileLfOnly ? "\n" : "\r\n",
                      Durability::kReaders);
}

std::string Mid(std::string_view text, size_t start, size_t len) {
  // Start 0 would wrap round in start - 1 and make substr throw, as would a start well past the
  // end.
  if (start < 1 || start > text.size()) return {};
  return std::string(text.substr(start - 1, len));
}

std::string Right(std::string_view text, size_t len) {
  if (len >= text.size()) return std::string(text);
  return std::string(text.substr(text.size() - len));
}

int16_t PortNumberOf(std::string_view portLine) {
  if (AllDigits(portLine)) return TextToInt16(portLine);
  if (Upper(portLine) == "LOCAL") return 0;
  if (!IsPortWord(portLine)) {
    throw RuntimeError(kErrIllegalFunctionCall, 0, ShownValue(portLine) + " is no port");
  }
  return TextToInt16(portLine.substr(3));
}

bool IsCallPort(int16_t port) {
  constexpr int16_t kHighestPort = 15;
  // Only a port above 15 reaches the setting lookup; port > 0 keeps out 0, the number of "LOCAL",
  // and anything below.
  return (port >= 1 && port <= kHighestPort) || (port > 0 && ComPortSetting(port) != nullptr);
}

int16_t MinuteOfText(std::string_view hhmm) {
  return static_cast<int16_t>(TextToInt16(Mid(hhmm, 1, 2)) * 60 + TextToInt16(Right(hhmm, 2)));
}

void TakeLogonLine(DoorSession& s, const std::string& line) {
  s.logonTimeText = line;
  // Cut to five characters first because MinuteOfText takes the last two as minutes: "21:30 more"
  // gives "21:30" and minute 1290.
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
  // Checked at full width, since narrowing first would store 256 as 0.
  if (value < 0 || value > 255) {
    throw RuntimeError(kErrIllegalFunctionCall, 0,
                       std::to_string(value) + " does not fit one byte");
  }
  return static_cast<uint8_t>(value);
}

void CheckDropFile(std::string_view path, int16_t lineTag) {
  // Having a length is enough to pass; the size itself is judged by the reader that follows.
  if (FileLength(path).has_value()) return;
  std::string problem = PathProblem(path);
  throw MissingDropFile{lineTag, std::string(path), problem.empty() ? kNoSuchFile : problem};
}

}  // namespace hw
