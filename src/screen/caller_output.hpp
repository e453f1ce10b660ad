#pragma once
// What the caller's terminal already has: where its cursor is and which colours
// are in effect. Each DisplayText used to send its position, its colours, the
// text and a colour reset (23 bytes for one echoed key); with this record the
// position and colour sequences that would change nothing are left out, and the
// reset is sent only when something after it needs the default colours. What
// the caller's screen shows is the same cell for cell.
#include <cstdint>
#include <string>
#include <string_view>

namespace hw {

struct CallerTerminalState {
  bool cursorKnown = false;
  int16_t row = 0, col = 0;
  // A colour reset the caller has not been sent yet.
  bool resetOwed = false;
  // With resetOwed: the colour sequence in effect over the default colours
  // ("" when what is in effect is not known). Without: whether the terminal is
  // known to be at its default colours.
  std::string pair;
  bool atDefaults = false;

  // After bytes the record cannot follow, a new line, or output thrown away.
  void Forget() { *this = {}; }
};

// One positioned text for an ANSI caller.
struct CallerText {
  int16_t row = 1, col = 1;
  std::string_view colour;      // the colour sequence sent before the text ("" none)
  std::string_view text;        // the bytes printed after it
  bool textSetsColour = false;  // text holds colour sequences of its own
};

// The caller's bytes for a text: position, colours and text as the terminal
// needs them. Updates the record.
std::string CallerTextBytes(CallerTerminalState& state, const CallerText& text);
// Bytes the record does not interpret (screen files, clears, line ends): the
// owed reset goes first. keepsColours: the bytes change no colour (CR LF).
std::string CallerRawBytes(CallerTerminalState& state, std::string_view bytes,
                           bool keepsColours = false);
// BS, blank, BS: the cell left of the cursor blanked in the colours in effect
// (the echo's, after an echoed key), so the cursor (one column left) and the
// colours stay known and the next key needs neither again. Colours in effect
// that are not known get the owed reset first.
std::string CallerEraseBytes(CallerTerminalState& state);

}  // namespace hw
