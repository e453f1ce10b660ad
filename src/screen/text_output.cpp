#include "screen/text_output.hpp"

#include <algorithm>

#include "console/cell_screen.hpp"
#include "platform/numbers.hpp"
#include "screen/caller_output.hpp"
#include "screen/colour_codes.hpp"
#include "screen/status_line.hpp"

namespace hw {

namespace {

constexpr char kEsc = '\x1b';
constexpr const char* kReset = "\x1b[0m";
constexpr const char* kCrLf = "\r\n";
constexpr int kLastColumn = 80;

// ANSI colour digit of each PC colour 0..7 (the PC and ANSI orders differ).
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

std::string ForegroundSequence(int16_t fg) {
  std::string seq{kEsc};
  if (fg >= 0 && fg <= 7) {
    seq += "[0;3";
    seq += kAnsiDigit[fg];
  } else if (fg >= 8 && fg <= 15) {
    seq += "[1;3";
    seq += kAnsiDigit[fg - 8];
  } else {
    seq += "[1;37";
  }
  return seq + ";";
}

std::string BackgroundSequence(int16_t bg) {
  std::string seq = "4";
  seq += (bg >= 1 && bg <= 7) ? kAnsiDigit[bg] : '0';
  return seq + "m";
}

void ApplyCase(std::string& text, int16_t caseMode) {
  if (caseMode == 1) {
    text = Upper(text);
  } else if (caseMode == -1) {
    text = Lower(text);
  }
}

// The local screen's end of a line: CR LF by teletype inside rows 1-23, so the
// window scrolls at its bottom and the status rows stay.
void EndLocalLine(Door& door) {
  CellScreen& cells = door.local.Cells();
  cells.SetWindow(1, kLastTextRow);
  cells.Teletype('\r');
  cells.Teletype('\n');
}

// What an ANSI caller is sent for a text: only the position and colour
// sequences that change something (output is the full form, kept for the
// sysop's screen and for callers where trimming is off).
std::string CallerCopy(Door& door, const std::string& output, const std::string& coloured,
                       const std::string& plain, bool colourCodes);

}  // namespace

void AnsiColour(const Door& door, int16_t fg, int16_t bg, std::string& fgSeq, std::string& bgSeq) {
  if (!door.session.ansiEnabled) {
    fgSeq = ForegroundSequence(15);
    bgSeq = BackgroundSequence(0);
    return;
  }
  fgSeq = ForegroundSequence(fg);
  bgSeq = BackgroundSequence(bg);
}

std::string AnsiColourPair(const Door& door, int16_t fg, int16_t bg) {
  std::string fgSeq, bgSeq;
  AnsiColour(door, fg, bg, fgSeq, bgSeq);
  return fgSeq + bgSeq;
}

// A normal-intensity colour blinks by turning its intensity digit into 5; a
// bright one keeps its bold copy and gets a second copy with 5, since one SGR
// digit cannot say both.
std::string BlinkingPair(const Door& door, int16_t fg, int16_t bg, bool blink) {
  std::string pair = AnsiColourPair(door, fg, bg);
  if (!blink) return pair;
  if (fg <= 7) {
    pair[2] = '5';
  } else {
    pair += pair;
    pair[12] = '5';
  }
  return pair;
}

void SendToCaller(Door& door, std::string_view bytes) {
  if (door.session.localMode || !door.serial.IsOpen() || bytes.empty()) return;
  if (!door.session.ansiGraphics || !door.trimCallerOutput) {
    door.serial.Send(bytes);
    return;
  }
  door.serial.Send(CallerRawBytes(door.caller, bytes, bytes == kCrLf));
}

void EraseCallerCell(Door& door) {
  constexpr std::string_view kErase = "\b \b";
  if (door.session.localMode || !door.serial.IsOpen()) return;
  if (!door.session.ansiGraphics || !door.trimCallerOutput) {
    door.serial.Send(kErase);
    return;
  }
  door.serial.Send(CallerEraseBytes(door.caller));
}

void ResetCallerColours(Door& door) {
  if (door.session.localMode || !door.serial.IsOpen() || !door.caller.resetOwed) return;
  door.serial.Send(CallerRawBytes(door.caller, "", true));
}

void RunStepBoundary(Door& door) {
  if (!door.stepBoundary || door.inStepBoundary) return;
  door.inStepBoundary = true;
  try {
    door.stepBoundary(door);
  } catch (...) {
    door.inStepBoundary = false;
    throw;
  }
  door.inStepBoundary = false;
}

void WriteText(Door& door, std::string& text, const TextOptions& opt) {
  DoorSession& s = door.session;
  if (opt.row != 0) s.cursorRow = opt.row;
  if (opt.col != 0) s.cursorColumn = opt.col;
  ApplyCase(text, opt.caseMode);

  std::string coloured = BlinkingPair(door, opt.fg, opt.bg, opt.blink != 0) + text;
  std::string plain = text;
  if (opt.colourCodes != 0) {
    MarkupForms forms =
        ApplyColourCodes(door, text, opt.fg, opt.bg, opt.blink != 0, s.suppressColourCodes);
    coloured = std::move(forms.coloured);
    plain = std::move(forms.plain);
  }

  s.cursorRow = std::clamp<int16_t>(s.cursorRow, 1, kLastTextRow);
  s.cursorColumn = std::clamp<int16_t>(s.cursorColumn, 1, kLastColumn);
  if (opt.centre == 1 && plain.size() <= static_cast<size_t>(kLastColumn)) {
    s.cursorColumn =
        static_cast<int16_t>(std::max(1, (kLastColumn - static_cast<int>(plain.size())) / 2));
  }

  std::string output;
  if (s.ansiGraphics) {
    output = std::string{kEsc} + "[" + PlainNumber(s.cursorRow) + ";" +
             PlainNumber(s.cursorColumn) + "f" + (s.ansiEnabled ? coloured : plain) + kReset;
  } else {
    output = plain;
  }

  if (s.screenDisplay) {
    CellScreen& cells = door.local.Cells();
    cells.SetWindow(1, kLastTextRow);
    cells.SetCursor(s.cursorRow, s.cursorColumn);
    door.local.WriteConsole(output);
  }
  if (!door.session.localMode && door.serial.IsOpen()) {
    std::string toCaller = CallerCopy(door, output, coloured, plain, opt.colourCodes != 0);
    if (opt.bell != 0) toCaller += '\a';  // the caller's copy only
    door.serial.Send(toCaller);
  }

  s.cursorColumn =
      static_cast<int16_t>(std::min<size_t>(kLastColumn, s.cursorColumn + plain.size()));
  if (opt.newlineAfter != 0) EndLines(door, 1);
  door.local.Cells().SetAttr(MakeAttr(15, 0));
  s.suppressColourCodes = false;
  door.local.Present();
}

namespace {

std::string CallerCopy(Door& door, const std::string& output, const std::string& coloured,
                       const std::string& plain, bool colourCodes) {
  const DoorSession& s = door.session;
  if (!s.ansiGraphics || !door.trimCallerOutput) return output;
  if (!s.ansiEnabled) {
    return CallerTextBytes(
        door.caller, {.row = s.cursorRow, .col = s.cursorColumn, .colour = "", .text = plain});
  }
  if (colourCodes) {
    return CallerTextBytes(door.caller, {.row = s.cursorRow,
                                         .col = s.cursorColumn,
                                         .colour = "",
                                         .text = coloured,
                                         .textSetsColour = true});
  }
  // coloured is the colour pair followed by the text.
  const std::string_view pair(coloured.data(), coloured.size() - plain.size());
  return CallerTextBytes(door.caller, {.row = s.cursorRow,
                                       .col = s.cursorColumn,
                                       .colour = pair,
                                       .text = std::string_view(coloured).substr(pair.size())});
}

}  // namespace

void DisplayText(Door& door, std::string& text, const TextOptions& opt) {
  WriteText(door, text, opt);
  RunStepBoundary(door);
}

void DisplayText(Door& door, const std::string& text, const TextOptions& opt) {
  std::string copy = text;
  DisplayText(door, copy, opt);
}

void EndLines(Door& door, int16_t count) {
  if (count < 1) return;
  DoorSession& s = door.session;
  for (int i = 0; i < count; ++i) {
    SendToCaller(door, kCrLf);
    if (s.screenDisplay) EndLocalLine(door);
    ++s.cursorRow;
    if (s.cursorRow > kLastTextRow) {
      // At the bottom row the caller gets one more line end, except right after
      // an input that was a lone ENTER.
      if (s.inputText != "\r") SendToCaller(door, kCrLf);
      s.cursorRow = kLastTextRow;
    }
  }
  s.cursorColumn = 1;
  door.local.Present();
}

void NewLines(Door& door, int16_t count) {
  EndLines(door, count);
  if (count >= 1) RunStepBoundary(door);
}

}  // namespace hw
