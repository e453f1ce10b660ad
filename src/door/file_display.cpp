#include "door/file_display.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/cell_screen.hpp"
#include "door/door_exit.hpp"
#include "door/input.hpp"
#include "door/open_door.hpp"
#include "door/pause_prompts.hpp"
#include "door/time_check.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"
#include "screen/clearing.hpp"
#include "screen/door_wait.hpp"
#include "screen/local_video.hpp"
#include "screen/status_line.hpp"
#include "screen/text_output.hpp"

namespace hw {
namespace {

constexpr size_t kBlockBytes = 256;
constexpr size_t kReadBytes = 64 * kBlockBytes;   // read from the file at once
constexpr size_t kPieceBytes = 16 * kBlockBytes;  // of a positioned file, sent at once
constexpr int kLinesPerPage = 21;
constexpr int16_t kMissingFileSeconds = 2;

// The bare cursor movements (and the save-cursor sequence, upper-cased) that
// mark a file drawn by moving the cursor around.
constexpr std::array<std::string_view, 5> kPositioning = {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D",
                                                          "\x1b[S"};

bool IsStopByte(int16_t byte) {
  return byte == 'Q' || byte == 'q' || byte == 'X' || byte == 'x' || byte == ' ';
}

// False (after telling the caller) when the file is not there.
bool CheckFile(Door& door, std::string& name) {
  name = Trim(name);
  if (FileExists(name)) return true;
  NewLines(door, 1);
  DisplayText(door, "File not found!",
              {.fg = 12, .bg = 0, .bell = 1, .newlineAfter = 1, .centre = 1});
  WaitSeconds(door, kMissingFileSeconds);
  return false;
}

// The caller's stop key (checked only with a caller on the line), or any sysop key.
bool StopKeyPressed(Door& door) {
  if (!door.session.localMode && IsStopByte(ReadCallerByte(door))) return true;
  return NextSysopKey(door).has_value();
}

// Waits for a stop key. The time limits and the carrier are still watched, so a
// caller who walks away is timed out as anywhere else.
void WaitForStopKey(Door& door) {
  DoorSession& s = door.session;
  for (;;) {
    CheckTime(door, s.lastKeySeconds);
    if (!s.localMode && door.serial.CarrierLost() != 0) CarrierLost(door);
    if (StopKeyPressed(door)) return;
    const WaitOutcome outcome = WaitForActivity(door);
    if (outcome.lineHungUp) CarrierLost(door);
  }
}

// Counts the bytes of the lines read (a line end as one); true when another
// piece's worth has gone by, and the door should look at the caller's line.
bool PieceRead(size_t& sinceLook, const std::string& line) {
  sinceLook += line.size() + 1;
  if (sinceLook < kPieceBytes) return false;
  sinceLook = 0;
  return true;
}

// A first pass over the file, up to the first line that moves the cursor. The
// caller's line is watched meanwhile: a long file takes a while to read.
bool IsPositionedFile(Door& door, const std::string& name) {
  TextLineReader lines(name);
  size_t sinceLook = 0;
  for (std::string line; lines.Next(line);) {
    const std::string upper = Upper(line);
    for (std::string_view seq : kPositioning) {
      if (upper.find(seq) != std::string::npos) return true;
    }
    if (PieceRead(sinceLook, line)) RunStepBoundary(door);
  }
  return false;
}

// Sends the joined text gathered so far to both screens, then lets the door
// look at the caller's line (a hang-up ends the call here).
void SendPiece(Door& door, std::string& piece) {
  if (door.session.screenDisplay) door.local.WriteConsole(piece);
  SendToCaller(door, piece);
  piece.clear();
  door.local.Present();
  RunStepBoundary(door);
}

// A file that moves the cursor is sent as one text without its line ends, so
// that no line end disturbs the picture; it is not paged. It goes out in pieces
// as it is read, the local copy ended by CR LF and the caller's by a NUL.
void SendPositionedFile(Door& door, TextLineReader& lines) {
  DoorSession& s = door.session;
  std::string piece;
  size_t count = 0, sinceLook = 0;
  for (std::string line; lines.Next(line); ++count) {
    piece += line;
    if (PieceRead(sinceLook, line)) SendPiece(door, piece);
  }
  if (s.screenDisplay) door.local.WriteConsole(piece + "\r\n");
  SendToCaller(door, piece + std::string(1, '\0'));
  s.cursorRow = static_cast<int16_t>(count);
  door.local.Present();
  RunStepBoundary(door);
}

// Sends the lines one by one, pausing after every 21. Returns when the caller
// chose to stop or the file ended.
void SendPagedLines(Door& door, TextLineReader& lines, int16_t startMode) {
  DoorSession& s = door.session;
  int page = 1;
  for (std::string line; lines.Next(line);) {
    if (s.screenDisplay && startMode != 2) {
      door.local.Cells().SetAttr(MakeAttr(15, 0));
      door.local.WriteConsole(line + "\r\n");
    }
    if (startMode == 2) {
      DisplayText(door, line, {.fg = 15, .bg = 0, .row = s.cursorRow, .col = s.cursorColumn});
    } else {
      SendToCaller(door, line + std::string(1, '\0') + "\r\n");
      door.local.Present();
      RunStepBoundary(door);
    }
    ++s.cursorRow;
    s.cursorColumn = 1;
    if (++page == kLinesPerPage + 1) {
      ContinueOrExit(door);
      if (Upper(s.inputText) == "E") return;
      page = 1;
      ClearScreen(door, 0);
    }
  }
}

}  // namespace

void ShowFile(Door& door, std::string& name, int16_t afterMode, int16_t abortable) {
  if (!CheckFile(door, name)) return;
  DoorSession& s = door.session;
  CellScreen& cells = door.local.Cells();
  cells.SetWindow(1, CellScreen::kRows);
  // Read a piece at a time: a screen file may be larger than memory, and a
  // hang-up is seen after every block however long the file is.
  FileReader file(name);
  std::array<char, kReadBytes> buffer;
  size_t held = 0, at = 0;
  for (;;) {
    if (at == held) {
      held = file.Read(buffer.data(), buffer.size());
      at = 0;
      if (held == 0) break;
    }
    if (abortable == 1 && !s.localMode && IsStopByte(ReadCallerByte(door))) break;
    const bool keyPressed = NextSysopKey(door).has_value();
    if (keyPressed && abortable == 1) break;
    const std::string_view block(buffer.data() + at, std::min(kBlockBytes, held - at));
    if (s.screenDisplay) door.local.WriteConsole(block);
    SendToCaller(door, block);
    door.local.Present();
    at += block.size();
    RunStepBoundary(door);
  }
  cells.SetWindow(1, kLastTextRow);
  door.local.Present();
  if (afterMode == 1) {
    PressEnter(door);
  } else if (afterMode == 2) {
    WaitForStopKey(door);
  }
}

void ShowFile(Door& door, const std::string& name, int16_t afterMode, int16_t abortable) {
  std::string copy = name;
  ShowFile(door, copy, afterMode, abortable);
}

void ShowAnsiFile(Door& door, std::string& name, int16_t afterMode, int16_t startMode) {
  if (!CheckFile(door, name)) return;
  if (startMode == 1) {
    ClearScreen(door, 0);
  } else {
    DisplayText(door, "", {.fg = 15, .bg = 0, .row = 1, .col = 1});
  }
  // Read twice, a line at a time: a screen file may be larger than memory.
  const bool positioned = IsPositionedFile(door, name);
  TextLineReader lines(name);
  if (positioned) {
    SendPositionedFile(door, lines);
  } else {
    SendPagedLines(door, lines, startMode);
  }
  if (afterMode == 1) PressEnter(door);
}

void ShowAnsiFile(Door& door, const std::string& name, int16_t afterMode, int16_t startMode) {
  std::string copy = name;
  ShowAnsiFile(door, copy, afterMode, startMode);
}

}  // namespace hw
