#include "door/input.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "door/door_exit.hpp"
#include "door/open_door.hpp"
#include "door/sysop_keys.hpp"
#include "door/time_check.hpp"
#include "platform/clock.hpp"
#include "platform/env_settings.hpp"
#include "screen/door_wait.hpp"
#include "screen/local_video.hpp"
#include "screen/text_output.hpp"

namespace hw {
namespace {

constexpr int kLastColumn = 80;
constexpr size_t kMaxWrappedLines = 20;
constexpr uint8_t kEscByte = 27, kBsByte = 8, kCrByte = 13, kDelByte = 127;
constexpr uint8_t kFossilIdleByte = '*';
// After a lone ESC, how long the rest of a sequence may take to arrive (an
// arrow key at 2400 bps, a slow telnet link), and after a hot-key answer how
// long its ENTER still belongs to it.
constexpr int kEscWaitMs = 100, kLongestEscWaitMs = 1000;
constexpr int kEnterAfterKeyMs = 500, kLongestEnterAfterKeyMs = 10000;

enum SequenceState : int { kOutsideSequence = 0, kInsideSequence = 1 };

// The working data of one call: the lines already wrapped away and where the
// typing began.
struct InputLines {
  std::vector<std::string> wrapped;
  size_t wrappedLength = 0;
  int16_t entryColumn = 1;
};

// The two sides' keys of one pass as character codes (0 when none).
struct PassKeys {
  int caller = 0;
  int sysop = 0;  // a one-character local key; extended keys never count
};

// BS, and DEL, which many terminals send for their backspace key; kept as a
// character it would end up in the answer with no way to take it back.
bool IsBackspace(int code) { return code == kBsByte || code == kDelByte; }

// Normal return: the line is ended (unless a pause prompt asked not to) and the
// wrapped lines are put back in front of the rest.
void FinishInput(Door& door, InputLines& lines) {
  DoorSession& s = door.session;
  if (s.noNewlineOnce) {
    s.noNewlineOnce = false;
  } else {
    NewLines(door, 1);
  }
  std::string whole;
  for (const std::string& line : lines.wrapped) whole += line;
  s.inputText = whole + s.inputText;
}

// Takes back the last character on both screens; when the line becomes empty,
// the line wrapped before it comes back for editing.
void StepBack(Door& door, InputLines& lines) {
  DoorSession& s = door.session;
  if (s.inputText.empty()) return;
  CellScreen& cells = door.local.Cells();
  if (s.screenDisplay) {
    int16_t row = 0, col = 0;
    cells.SetCursor(s.cursorRow, s.cursorColumn);
    LocalBackspace(door, row, col);
  }
  if (s.cursorColumn > 1) {
    --s.cursorColumn;
  } else if (s.cursorRow > 1) {
    --s.cursorRow;
    s.cursorColumn = kLastColumn;
  }
  EraseCallerCell(door);
  s.inputText.pop_back();
  cells.SetCursor(s.cursorRow, s.cursorColumn);
  cells.SetCursorVisible(true);

  if (!s.inputText.empty() || lines.wrapped.empty()) return;
  const bool firstLine = lines.wrapped.size() == 1;
  s.inputText = lines.wrapped.back();
  lines.wrapped.pop_back();
  --s.cursorRow;
  s.cursorColumn = static_cast<int16_t>(s.inputText.size() + (firstLine ? lines.entryColumn : 1));
  DisplayText(door, "", {.row = s.cursorRow, .col = s.cursorColumn});
  lines.wrappedLength = 0;
  for (const std::string& line : lines.wrapped) lines.wrappedLength += line.size();
}

// At column 80 the word being typed moves to the start of the next line; the
// text before it, up to and including the blank, becomes a wrapped line.
void WrapWord(Door& door, InputLines& lines, const InputOptions& opt) {
  DoorSession& s = door.session;
  const size_t blank = s.inputText.rfind(' ');
  if (blank == std::string::npos) return;
  const std::string rest = s.inputText.substr(blank + 1);
  lines.wrapped.push_back(s.inputText.substr(0, blank + 1));
  lines.wrappedLength += blank + 1;
  s.cursorColumn = static_cast<int16_t>(s.cursorColumn - static_cast<int>(rest.size()));
  s.suppressColourCodes = true;
  DisplayText(door, std::string(rest.size(), ' '),
              {.fg = opt.echoFg, .bg = opt.echoBg, .newlineAfter = 1});
  s.suppressColourCodes = true;
  DisplayText(door, rest, {.fg = opt.echoFg, .bg = opt.echoBg});
  s.inputText = rest;
}

// True when taking one more character would need a wrap past the 20 lines the
// routine keeps.
bool WrapLinesFull(const Door& door, const InputLines& lines, const InputOptions& opt, char ch) {
  if (lines.wrapped.size() < kMaxWrappedLines) return false;
  const DoorSession& s = door.session;
  const int columnAfter =
      opt.echo == 1 ? std::min(s.cursorColumn + 1, kLastColumn) : s.cursorColumn;
  return columnAfter >= kLastColumn && (ch == ' ' || s.inputText.find(' ') != std::string::npos);
}

size_t HeldLength(const Door& door, const InputLines& lines) {
  return lines.wrappedLength + door.session.inputText.size();
}

void RingCallerBell(Door& door) { DisplayText(door, "", {.fg = 15, .bg = 0, .bell = 1}); }

// A printable character from either side. Returns true when the input is
// complete (the length limit with returnAtMax 1).
bool TakeCharacter(Door& door, InputLines& lines, const InputOptions& opt, const PassKeys& keys) {
  DoorSession& s = door.session;
  if (keys.caller > 127 || keys.sysop > 127) return false;
  s.lastKeySeconds = KeySecondNow(door);
  s.suppressColourCodes = true;
  // When both sides typed in one pass the sysop's key is taken.
  const char ch = static_cast<char>(keys.sysop >= 32 ? keys.sysop : keys.caller);
  const bool limited = opt.maxLength > 0;
  const size_t maxLength = limited ? static_cast<size_t>(opt.maxLength) : 0;
  if ((limited && HeldLength(door, lines) == maxLength && opt.returnAtMax != 1) ||
      WrapLinesFull(door, lines, opt, ch)) {
    RingCallerBell(door);
    return false;
  }
  if (opt.echo == 1) {
    DisplayText(door, std::string(1, ch), {.fg = opt.echoFg, .bg = opt.echoBg});
  }
  s.suppressColourCodes = false;
  s.inputText += ch;
  if (s.cursorColumn >= kLastColumn) WrapWord(door, lines, opt);
  if (limited && HeldLength(door, lines) >= maxLength && opt.returnAtMax == 1) {
    FinishInput(door, lines);
    return true;
  }
  return false;
}

// True when the caller's key decided the pass and a character the sysop typed
// in it went unused (the caller's ENTER or backspace comes first, a caller's
// byte above 127 makes the pass ignored).
bool SysopCharacterUnused(const PassKeys& keys) {
  const int sysop = keys.sysop;
  if (sysop == 0 || IsBackspace(sysop)) return false;  // none, or taken whoever typed one
  if (sysop != kCrByte && (sysop < 32 || sysop > 127)) return false;  // no character
  if (IsBackspace(keys.caller)) return true;
  return sysop != kCrByte && (keys.caller == kCrByte || keys.caller > 127);
}

// What the keys of one pass mean. Returns true when the routine returns.
bool DecidePass(Door& door, InputLines& lines, const InputOptions& opt, const PassKeys& keys) {
  // Silence is counted across prompts, so ENTER and backspace are the
  // caller's keys too (a caller who only ever presses ENTER is not silent).
  if (IsBackspace(keys.caller) || keys.caller == kCrByte) {
    door.session.lastKeySeconds = KeySecondNow(door);
  }
  if (IsBackspace(keys.caller) || IsBackspace(keys.sysop)) {
    StepBack(door, lines);
    return false;
  }
  if (keys.caller == kCrByte || keys.sysop == kCrByte) {
    FinishInput(door, lines);
    return true;
  }
  if (keys.caller >= 32 || keys.sysop >= 32) return TakeCharacter(door, lines, opt, keys);
  return false;
}

int EscWaitMs(Door& door) {
  int& ms = door.waits.escWaitMs;
  if (ms < 0) ms = MsSetting("HATCHWORK_ESC_WAIT_MS", kEscWaitMs, kLongestEscWaitMs);
  return ms;
}

int EnterAfterKeyMs(Door& door) {
  int& ms = door.waits.enterAfterKeyMs;
  if (ms < 0) {
    ms = MsSetting("HATCHWORK_ENTER_AFTER_KEY_MS", kEnterAfterKeyMs, kLongestEnterAfterKeyMs);
  }
  return ms;
}

// After a lone ESC: true when more bytes came within the ESC wait.
bool RestOfSequenceCame(Door& door) {
  const int64_t start = door.clock.SteadyMs();
  for (;;) {
    if (door.serial.CharWaiting()) return true;
    const int64_t waited = door.clock.SteadyMs() - start;
    if (waited >= EscWaitMs(door)) return false;
    const WaitSeen seen = DoorWait(
        door, {.callerInput = true, .timeoutMs = static_cast<int>(EscWaitMs(door) - waited)});
    if (seen.lineHungUp || seen.signalled) return door.serial.CharWaiting() != 0;
  }
}

enum class KeySide { kNone, kCaller, kSysop };

// Whose printable key the pass took, by the rules of DecidePass: ENTER and
// backspace from either side come first, and the sysop's key wins a tie.
KeySide TakenFrom(const PassKeys& keys) {
  if (IsBackspace(keys.caller) || IsBackspace(keys.sysop)) return KeySide::kNone;
  if (keys.caller == kCrByte || keys.sysop == kCrByte) return KeySide::kNone;
  if (keys.sysop >= 32) return KeySide::kSysop;
  return keys.caller >= 32 ? KeySide::kCaller : KeySide::kNone;
}

// A hot-key answer took its key: an ENTER right behind it from the same side
// is part of it. In a local session the player is the sysop.
void ExpectEnterAfterHotKey(Door& door, KeySide side) {
  WaitState& w = door.waits;
  w.enterMayFollow = true;
  w.enterFromSysop = side == KeySide::kSysop;
  w.enterAlreadyWaiting = false;
  w.hotKeySteadyMs = door.clock.SteadyMs();
}

// True when the key (a byte, the side's next one) is the ENTER of the hot key
// before it, and so dropped.
bool EnterOfHotKey(Door& door, KeySide side, int key) {
  WaitState& w = door.waits;
  if (!w.enterMayFollow || w.enterFromSysop != (side == KeySide::kSysop)) return false;
  w.enterMayFollow = false;
  if (key != kCrByte) return false;
  return w.enterAlreadyWaiting || door.clock.SteadyMs() - w.hotKeySteadyMs <= EnterAfterKeyMs(door);
}

// At the start of the next input: an ENTER the side of the hot key has already
// typed belongs to that hot key, however long the door took to get here. The
// sysop's keyboard cannot be looked at without reading it, so its next key is
// taken now and, when it is no such ENTER, kept for the first pass.
void NoteEnterAlreadyTyped(Door& door) {
  WaitState& w = door.waits;
  if (!w.enterMayFollow) return;
  if (!w.enterFromSysop) {
    if (door.serial.CharWaiting()) w.enterAlreadyWaiting = true;
    return;
  }
  std::optional<std::string> key = NextSysopKey(door);
  if (!key) return;
  w.enterAlreadyWaiting = true;
  const int code = key->size() == 1 ? static_cast<uint8_t>((*key)[0]) : 0;
  if (!EnterOfHotKey(door, KeySide::kSysop, code)) w.heldKeys.push_front(std::move(*key));
}

// The sysop's key of one pass, less the ENTER of the sysop's hot key.
std::optional<std::string> NextSysopKeyOfPass(Door& door) {
  std::optional<std::string> key = NextSysopKey(door);
  const int code = key && key->size() == 1 ? static_cast<uint8_t>((*key)[0]) : 0;
  if (key && EnterOfHotKey(door, KeySide::kSysop, code)) return std::nullopt;
  return key;
}

// How long the input routine may sleep: until the door's own next check or
// the answer's time limit.
int MsUntilNextPass(Door& door, const InputOptions& opt, int64_t start, int64_t limit) {
  int ms = MsUntilTimeCheckDue(door, true);
  if (opt.timeoutSeconds != 0) {
    const int64_t steady = door.clock.SteadyMs();
    const int64_t elapsed = door.clock.SteadySeconds() - start;
    ms = std::min(ms, MsUntilSteadySecondsPass(steady, limit + 1 - elapsed));
  }
  return ms;
}

}  // namespace

int16_t ReadCallerByte(Door& door) {
  int& state = door.callerSequenceState;
  for (;;) {
    const int16_t byte = door.serial.ReadChar();
    if (byte == 0) {
      // A NUL is nothing typed; more may stand behind it.
      if (door.serial.CharWaiting()) continue;
      return 0;
    }
    if (state == kInsideSequence) {
      if (byte >= 0x20 && byte <= 0x3F) continue;  // parameters and intermediates
      state = kOutsideSequence;
      if (byte >= 0x40 && byte <= 0x7E) continue;  // the final byte ends it
      // Anything else breaks the sequence off and counts as itself.
    }
    if (EnterOfHotKey(door, KeySide::kCaller, byte)) continue;
    if (byte != kEscByte) return byte;
    if (!RestOfSequenceCame(door)) return byte;  // a lone ESC
    const int16_t next = door.serial.ReadChar();
    if (next == '[' || next == 'O') {
      state = kInsideSequence;
      continue;
    }
    // ESC followed by anything else: the ESC is an ignored control character
    // and the byte after it is taken as typed.
    if (next != 0) return next;
  }
}

WaitOutcome WaitForActivity(Door& door, int timeoutMs) {
  WaitOutcome outcome;
  // Keys kept back while output was held are taken before anything waits.
  if (door.waits.heldKeys.empty()) {
    if (timeoutMs < 0) timeoutMs = MsUntilTimeCheckDue(door, true);
    const WaitSeen seen =
        DoorWait(door, {.callerInput = true, .sysopKeys = true, .timeoutMs = timeoutMs});
    outcome.lineHungUp = seen.lineHungUp;
    outcome.keysGone = door.waits.keyboardGone;
  }
  RunStepBoundary(door);
  return outcome;
}

void GetInput(Door& door, const InputOptions& opt) {
  DoorSession& s = door.session;
  s.inputText.clear();
  // The silence goes on from the last key, whichever prompt it was typed at.
  const int64_t start = door.clock.SteadySeconds();
  NoteEnterAlreadyTyped(door);
  InputLines lines;
  DisplayText(door, opt.prompt,
              {.fg = opt.promptFg,
               .bg = opt.promptBg,
               .row = opt.promptRow,
               .col = opt.promptCol,
               .colourCodes = 1});
  lines.entryColumn = s.cursorColumn;

  const int64_t limit = std::llabs(static_cast<int64_t>(opt.timeoutSeconds));
  bool lineHungUp = false;
  for (;;) {
    CheckTime(door, s.lastKeySeconds);
    RefreshStatusInSlot(door);

    if (!s.localMode && (door.serial.CarrierLost() != 0 || lineHungUp)) CarrierLost(door);

    PassKeys keys;
    // A key kept back was typed before anything on the line now: it has a pass
    // of its own.
    if (!s.localMode && door.waits.heldKeys.empty()) {
      keys.caller = ReadCallerByte(door);
      if (s.useFossil && keys.caller == kFossilIdleByte) keys.caller = 0;
    }
    const std::optional<std::string> key = NextSysopKeyOfPass(door);
    if (key && key->size() == 1) keys.sysop = static_cast<uint8_t>((*key)[0]);

    const bool done = DecidePass(door, lines, opt, keys);
    // Returned at a key itself (a hot key): the ENTER its typist may type
    // behind it is part of this answer, not of the next prompt.
    if (done) {
      if (const KeySide side = TakenFrom(keys); side != KeySide::kNone) {
        ExpectEnterAfterHotKey(door, side);
      }
    }
    // The sysop's key of the pass is never lost: a character the caller's key
    // left unused is kept for the next pass, any other key is acted on below,
    // even when the pass ended the input.
    if (key && SysopCharacterUnused(keys)) {
      door.waits.heldKeys.push_front(*key);
    } else if (key) {
      s.lastKeySeconds = KeySecondNow(door);
      const uint16_t code = KeyCode(*key);
      DispatchSysopKey(door, code);
      // The sysop was at the keys all through a shell or a chat.
      s.lastKeySeconds = KeySecondNow(door);
      if (code == kKeyEsc && s.chatActive) {
        s.inputText = s.esc;
        return;
      }
    }
    if (done) return;

    if (opt.timeoutSeconds != 0 && door.clock.SteadySeconds() - start > limit) {
      s.inputText = "-1";
      return;
    }

    const bool quiet = keys.caller == 0 && !key && (s.localMode || door.serial.CharWaiting() == 0);
    if (quiet) {
      int ms = MsUntilNextPass(door, opt, start, limit);
      if (door.atInputWait) {
        const int turnMs = door.atInputWait(door);
        if (turnMs == Door::kEndInputNow) {
          s.inputText.clear();
          return;
        }
        if (turnMs >= 0) ms = std::min(ms, turnMs);
      }
      lineHungUp = WaitForActivity(door, ms).lineHungUp;
    }
  }
}

}  // namespace hw
