#include "screen/caller_output.hpp"

namespace hw {
namespace {

constexpr std::string_view kReset = "\x1b[0m";
// A colour sequence that starts by resetting every attribute needs no reset
// before it.
constexpr std::string_view kResettingStart = "\x1b[0;";
constexpr int kLastColumn = 80;

bool StartsFromDefaults(std::string_view colour) { return colour.starts_with(kResettingStart); }

// Columns the text moves the cursor: its bytes less its escape sequences, or -1
// when it holds a control byte whose movement is not followed.
int PrintedColumns(std::string_view text) {
  int columns = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && (text[i] < 0x40 || text[i] > 0x7e)) ++i;
      continue;
    }
    if (byte < 32 || byte == 127) return -1;
    ++columns;
  }
  return columns;
}

void Position(std::string& out, const CallerTerminalState& state, int16_t row, int16_t col) {
  if (state.cursorKnown && state.row == row && state.col == col) return;
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "f";
}

void Colours(std::string& out, CallerTerminalState& state, const CallerText& t) {
  if (!t.colour.empty()) {
    if (state.resetOwed && !state.pair.empty() && state.pair == t.colour) return;  // in effect
    const bool fromDefaults = state.resetOwed || state.atDefaults || StartsFromDefaults(t.colour);
    if (state.resetOwed && !StartsFromDefaults(t.colour)) out += kReset;
    out += t.colour;
    state.pair = fromDefaults && !t.textSetsColour ? std::string(t.colour) : std::string();
  } else {
    // The text is printed on the default colours, or on what the terminal has.
    if (state.resetOwed) {
      out += kReset;
      state.atDefaults = true;
    }
    state.pair.clear();
    if (t.textSetsColour) state.atDefaults = false;
  }
  // The reset that ends the text is owed unless the terminal stays at its
  // defaults anyway.
  state.resetOwed = !(t.colour.empty() && !t.textSetsColour && state.atDefaults);
  if (state.resetOwed) state.atDefaults = false;
}

}  // namespace

std::string CallerTextBytes(CallerTerminalState& state, const CallerText& t) {
  std::string out;
  Position(out, state, t.row, t.col);
  Colours(out, state, t);
  out += t.text;
  const int columns = PrintedColumns(t.text);
  // Writing into the last column leaves the cursor waiting to wrap: not followed.
  state.cursorKnown = columns >= 0 && t.col + columns <= kLastColumn;
  state.row = t.row;
  state.col = static_cast<int16_t>(t.col + (columns > 0 ? columns : 0));
  return out;
}

std::string CallerRawBytes(CallerTerminalState& state, std::string_view bytes, bool keepsColours) {
  std::string out;
  if (state.resetOwed) {
    out += kReset;
    state.resetOwed = false;
    state.atDefaults = true;
  }
  out += bytes;
  state.pair.clear();
  if (!keepsColours) state.atDefaults = false;
  state.cursorKnown = false;
  return out;
}

std::string CallerEraseBytes(CallerTerminalState& state) {
  std::string out;
  if (state.resetOwed && state.pair.empty()) {
    out += kReset;
    state.resetOwed = false;
    state.atDefaults = true;
  }
  out += "\b \b";
  // From column 1 a terminal's BS may stay, wrap or scroll: not followed.
  if (state.cursorKnown && state.col > 1) {
    --state.col;
  } else {
    state.cursorKnown = false;
  }
  return out;
}

}  // namespace hw
