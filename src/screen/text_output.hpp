#pragma once
// Text to the caller and the local screen, positioned and coloured.
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/door.hpp"

namespace hw {

// The arguments of DisplayText after the text; every one 0 unless given.
struct TextOptions {
  int16_t fg = 0;
  int16_t bg = 0;
  int16_t blink = 0;
  int16_t bell = 0;
  int16_t row = 0;  // 0 keeps cursorRow
  int16_t col = 0;  // 0 keeps cursorColumn
  int16_t newlineAfter = 0;
  int16_t centre = 0;       // exactly 1 centres on the 80-column line
  int16_t caseMode = 0;     // 1 upper, -1 lower (the caller's text is changed too)
  int16_t colourCodes = 0;  // nonzero interprets the colour-code markup
};

// The only way text reaches the caller and the local screen. text is changed in
// place by caseMode.
void DisplayText(Door& door, std::string& text, const TextOptions& opt = {});
// For texts that need no case change.
void DisplayText(Door& door, const std::string& text, const TextOptions& opt = {});

// The two halves of an ANSI colour sequence: fgSeq = ESC "[i;3c;", bgSeq = "4cm".
void AnsiColour(const Door& door, int16_t fg, int16_t bg, std::string& fgSeq, std::string& bgSeq);
// fgSeq + bgSeq.
std::string AnsiColourPair(const Door& door, int16_t fg, int16_t bg);
// The pair with blink applied the way DisplayText does it.
std::string BlinkingPair(const Door& door, int16_t fg, int16_t bg, bool blink);

// Ends count lines on both screens.
void NewLines(Door& door, int16_t count);

// Bytes to the caller: nothing in local mode or while no line is open.
void SendToCaller(Door& door, std::string_view bytes);
// Takes the caller's last echoed cell back: BS, blank, BS.
void EraseCallerCell(Door& door);
// Sends the colour reset the caller is still owed, so the terminal goes back to
// the BBS with its default colours.
void ResetCallerColours(Door& door);
// Runs door.stepBoundary when set, never from inside itself (the carrier-loss
// handler prints through these operations).
void RunStepBoundary(Door& door);

// The same operations without the step boundary at their end, for the screen
// operations that are built from them and run the boundary once themselves.
void WriteText(Door& door, std::string& text, const TextOptions& opt);
void EndLines(Door& door, int16_t count);

}  // namespace hw
