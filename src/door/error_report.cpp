#include "door/error_report.hpp"

#include <array>
#include <utility>

#include "console/cell_screen.hpp"
#include "door/call_log.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"
#include "platform/system_log.hpp"
#include "screen/local_video.hpp"

namespace hw {
namespace {

constexpr const char* kErrorLog = "HATCHW.ERR";
constexpr const char* kSyslogIdent = "zqtrivia";
constexpr int16_t kPauseSeconds = 2;
constexpr size_t kDetailWidth = 79;

constexpr std::array<std::pair<int16_t, const char*>, 31> kMessages{{
    {1, "NEXT without FOR"},    {2, "Syntax Error"},           {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},         {5, "Illegal Function Call"},  {6, "Overflow"},
    {7, "Out of Memory"},       {9, "Subscript out of range"}, {10, "Duplicate Definition"},
    {11, "Division by Zero"},   {13, "Type Mismatch"},         {14, "Out of String Space"},
    {24, "Device Timeout"},     {26, "FOR without NEXT"},      {29, "WHILE without WEND"},
    {30, "WEND without WHILE"}, {50, "FIELD overflow"},        {52, "Bad File Number"},
    {53, "File not found"},     {54, "Bad File Mode"},         {55, "File already OPEN"},
    {57, "Device I/O Error"},   {58, "File Already Exists"},   {61, "Disk Full"},
    {62, "Input Past End"},     {63, "Bad record number"},     {64, "Bad file name"},
    {68, "Device unavailable"}, {70, "Permission denied"},     {75, "Path/File access error"},
    {76, "Path not found"},
}};

// The drop-file readers' tags: a report from one of them is shown on the local
// screen even when the drop file said the display is off.
bool IsReaderTag(int16_t lineTag) { return lineTag >= 10 && lineTag <= 70 && lineTag % 10 == 0; }

}  // namespace

std::string ErrorMessage(int16_t number) {
  for (const auto& [n, text] : kMessages) {
    if (n == number) return text;
  }
  return "Undefined error";
}

std::string PrintableDetail(std::string_view detail) {
  std::string text(detail);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7F') c = '?';
  }
  return text;
}

std::string ErrorLogLine(int16_t number, int16_t lineTag, const LocalTime& t) {
  return "Hatchwork: ERROR # " + NumberText(number) + " in Line" + NumberText(lineTag) + " ON " +
         DateText(t) + " AT " + TimeText(t);
}

void LocalPrint(Door& door, std::string_view text, uint8_t attr, int row, int col) {
  CellScreen& cells = door.local.Cells();
  if (row > 0 && col > 0) cells.SetCursor(row, col);
  const uint8_t before = cells.Attr();
  cells.SetAttr(attr);
  for (char c : text) cells.Teletype(static_cast<uint8_t>(c));
  cells.SetAttr(before);
  door.local.Present();
}

void ClearLocalScreen(Door& door) {
  CellScreen& cells = door.local.Cells();
  const uint8_t before = cells.Attr();
  cells.SetAttr(MakeAttr(7, 0));
  cells.ClearWindow();
  cells.SetAttr(before);
  door.local.Present();
}

void ShowErrorBanner(Door& door) {
  ClearLocalScreen(door);
  door.local.Terminal().Beep();
  DrawBigText(door, "ERROR!", "#", 8, 20, PackAttribute(31, 4));
  door.local.Present();
}

void ReportError(Door& door, int16_t number, int16_t lineTag, std::string_view rawDetail) {
  const std::string detail = PrintableDetail(rawDetail);
  // The report is the last thing the call does: a carrier loss noticed during
  // its pause must not turn it into an exit that writes the drop file.
  door.carrierArmed = false;
  DoorSession& s = door.session;
  if (IsReaderTag(lineTag)) {
    s.localMode = true;
    s.screenDisplay = true;
  }
  const std::string message = ErrorMessage(number);

  ShowErrorBanner(door);
  LocalPrint(door, message, MakeAttr(12, 0, true), 20, 20);
  LocalPrint(door, "  Aborting.......\r\n", MakeAttr(15, 0));
  if (!detail.empty()) LocalPrint(door, detail.substr(0, kDetailWidth), MakeAttr(14, 0), 22, 1);
  WaitSeconds(door, kPauseSeconds, /*stopOnLocalKey=*/true);

  const std::string line = ErrorLogLine(number, lineTag, door.clock.Now());
  try {
    // The log line keeps its form for the programs that read it; the detail
    // follows on a line of its own (one write, so nodes never interleave).
    std::string entry = line;
    if (!detail.empty()) entry += "\r\n  " + detail;
    AppendLine(kErrorLog, entry);
  } catch (const RuntimeError&) {
    // A headless door under a BBS leaves its trace in the system log instead;
    // if that fails too, the call still ends.
    SendToSystemLog(kSyslogIdent, detail.empty() ? line : line + ": " + detail);
  }
  door.callEnd =
      "error " + std::to_string(number) + " (" + message + ") at line " + std::to_string(lineTag);
  if (!detail.empty()) door.callEnd += ": " + detail;
  WriteCallLog(door);
  throw DoorExit{kExitErrorReport};
}

}  // namespace hw
