#include "door/charset_probe.hpp"

#include <optional>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/env_settings.hpp"
#include "platform/numbers.hpp"
#include "screen/door_wait.hpp"
#include "screen/status_line.hpp"

namespace hw {
namespace {

constexpr int64_t kReplyWaitMs = 2000;
// The longest cursor report after its "ESC [": two numbers of a 16-bit range,
// the ";" and the "R". A longer run without its "R" is none, whatever follows.
constexpr size_t kLongestReport = 12;
// The most bytes taken from the line between two looks at the clock and the
// signals: a caller who never stops sending never holds the wait.
constexpr size_t kBytesPerPass = 4096;
// U+00E9: two bytes that a UTF-8 terminal shows as one character.
constexpr char kProbeCharacter[] = "\xC3\xA9";
constexpr char kWhereIsTheCursor[] = "\x1b[6n";
// From this column on a terminal may report the same column for one and for two
// characters written (the last column holds the cursor until the next one).
constexpr int kLastSafeColumn = 78;

struct CursorReport {
  int row = 0, col = 0;
};

// Takes the cursor-position reports (ESC [ row ; col R) out of bytes.
void TakeReports(std::string& bytes, std::vector<CursorReport>& reports) {
  for (;;) {
    const size_t esc = bytes.find("\x1b[");
    if (esc == std::string::npos) {
      bytes.clear();
      return;
    }
    const size_t end = bytes.find('R', esc);
    if (end == std::string::npos) {
      if (bytes.size() - esc - 2 > kLongestReport) {
        bytes.erase(0, esc + 2);
        continue;
      }
      bytes.erase(0, esc);  // a report still arriving
      return;
    }
    const std::string body = bytes.substr(esc + 2, end - esc - 2);
    const size_t semi = body.find(';');
    if (semi != std::string::npos) {
      reports.push_back({TextToInt16(body.substr(0, semi)), TextToInt16(body.substr(semi + 1))});
    }
    bytes.erase(0, end + 1);
  }
}

// Reads the line until `count` cursor reports are in or the reply time is over.
std::vector<CursorReport> ReadReports(Door& door, size_t count) {
  std::vector<CursorReport> reports;
  std::string pending;
  const int64_t start = door.clock.SteadyMs();
  for (;;) {
    for (size_t n = 0; n < kBytesPerPass && door.serial.CharWaiting(); ++n) {
      pending += static_cast<char>(door.serial.ReadChar());
    }
    TakeReports(pending, reports);
    if (reports.size() >= count || door.serial.CarrierDropped()) return reports;
    const int64_t left = kReplyWaitMs - (door.clock.SteadyMs() - start);
    if (left <= 0) return reports;
    const WaitSeen seen =
        DoorWait(door, {.callerInput = true, .timeoutMs = static_cast<int>(left)});
    if (seen.signalled || seen.lineHungUp) return reports;
  }
}

std::string MoveTo(const CursorReport& at) {
  return "\x1b[" + std::to_string(at.row) + ";" + std::to_string(at.col) + "H";
}

// One try at the current cursor position (after a CR when carriageReturn).
// Returns the verdict, or nullopt when the terminal gave no usable answer.
std::optional<Charset> Probe(Door& door, bool carriageReturn, bool& retry) {
  door.serial.FlushInput();
  door.serial.Send(std::string(carriageReturn ? "\r" : "") + kWhereIsTheCursor + kProbeCharacter +
                   kWhereIsTheCursor);
  const std::vector<CursorReport> reports = ReadReports(door, 2);
  if (reports.empty()) return std::nullopt;
  const CursorReport before = reports[0];
  const int moved = reports.size() == 2 ? reports[1].col - before.col : 2;
  const bool utf8 = moved == 1 && reports[1].row == before.row;
  // Blank what the probe wrote (one cell or two) and put the cursor back.
  door.serial.Send(MoveTo(before) + std::string(utf8 ? 1 : 2, ' ') + MoveTo(before));
  retry = before.col > kLastSafeColumn && !carriageReturn;
  if (reports.size() < 2) return std::nullopt;
  return utf8 ? Charset::kUtf8 : Charset::kCp437;
}

void ProbeCharset(Door& door) {
  bool retry = false;
  std::optional<Charset> verdict = Probe(door, false, retry);
  if (retry) verdict = Probe(door, true, retry);
  door.serial.FlushInput();
  if (verdict) door.serial.SetCharset(*verdict);
}

}  // namespace

void DetectCharset(Door& door) {
  door.serial.SetCharset(Charset::kCp437);
  if (const auto chosen = CharsetSetting(SettingOr("HATCHWORK_CHARSET", ""))) {
    door.serial.SetCharset(*chosen);
  } else if (door.session.ansiGraphics && !door.session.localMode) {
    ProbeCharset(door);
  }
  if (door.serial.charset() == Charset::kUtf8) ShowStatusLine(door);
}

}  // namespace hw
