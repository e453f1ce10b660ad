// The sysop console: the cell screen drawn with ncurses on the controlling
// terminal, and the keys read from it as bytes and decoded here.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "console/cp437.hpp"
#include "console/keys.hpp"
#include "console/local_terminal.hpp"
#include "platform/env_settings.hpp"
#include "platform/scope_guard.hpp"
#include "platform/unique_fd.hpp"

namespace hw {

namespace {

// What tigetstr returns for a capability that is not a string: terminfo's own
// marker, compared and never followed.
// NOLINTNEXTLINE(performance-no-int-to-ptr)
const char* const kNotAString = reinterpret_cast<const char*>(-1);

volatile sig_atomic_t gWindowChanged = 0;

void OnWindowChange(int) { gWindowChanged = 1; }

// The console that is up, so that a program ending through exit() without
// shutting it down still leaves the terminal as it found it.
LocalTerminal* gLiveConsole = nullptr;

void RestoreAtExit() {
  if (gLiveConsole != nullptr) gLiveConsole->Shutdown();
}

// PC colour order (black blue green cyan red magenta brown white) to curses.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The terminal behind a descriptor opened on /dev/tty: fstat gives the device
// of /dev/tty itself (5, 0), the kernel tells the real one.
bool RealTerminalDevice(int ttyFd, dev_t& dev) {
  unsigned int encoded = 0;
  if (ioctl(ttyFd, TIOCGDEV, &encoded) != 0) return false;
  dev = makedev((encoded >> 8) & 0xfff, (encoded & 0xff) | ((encoded >> 12) & 0xfff00));
  return true;
}

// A device node (from stat) that reaches the terminal open on ttyFd.
bool IsTerminalNode(int ttyFd, const struct stat& node) {
  if (!S_ISCHR(node.st_mode)) return false;
  struct stat tty {};
  if (fstat(ttyFd, &tty) == 0 && node.st_rdev == tty.st_rdev) return true;  // /dev/tty itself
  dev_t real = 0;
  return RealTerminalDevice(ttyFd, real) && node.st_rdev == real;
}

bool LineUsesTerminal(int ttyFd, std::span<const int> lineFds) {
  return std::any_of(lineFds.begin(), lineFds.end(),
                     [ttyFd](int fd) { return IsSameTerminal(ttyFd, fd); });
}

// leave: how a monitor's console is left, said with the size ("" for the door's).
std::string SizeMessage(int rows, int cols, const std::string& leave) {
  return "The sysop console needs 80 x 25; this one is " + std::to_string(cols) + " x " +
         std::to_string(rows) + "." + leave;
}

// How long a footer stays over row 25 when the terminal has no row 26 for it.
constexpr auto kFooterOverlayTime = std::chrono::seconds(5);

class SysopConsole : public LocalTerminal {
 public:
  SysopConsole(SCREEN* screen, FILE* in, FILE* out, int ttyFd, int keyFd, bool utf8,
               struct sigaction oldWinch, std::string footer)
      : screen_(screen),
        in_(in),
        out_(out),
        ttyFd_(ttyFd),
        keyFd_(keyFd),
        utf8_(utf8),
        oldWinch_(oldWinch),
        footer_(std::move(footer)),
        footerUntil_(std::chrono::steady_clock::now() + kFooterOverlayTime) {
    SetUpColours();
    static const bool registered = std::atexit(RestoreAtExit) == 0;
    (void)registered;
    gLiveConsole = this;
  }

  ~SysopConsole() override {
    Shutdown();
    if (gLiveConsole == this) gLiveConsole = nullptr;
    delscreen(screen_);
    fclose(in_);
    fclose(out_);
  }

  void Present(const CellScreen& cells) override;
  std::optional<std::string> ReadKey() override;
  int KeyFd() const override { return keyFd_.get(); }
  void Beep() override {
    if (Drawing()) beep();
  }
  void Suspend() override;
  void Resume() override;
  bool Attached() const override { return !shut_; }
  void Shutdown() override;
  bool Gone() const override;
  bool NeedsRedraw() const override {
    return Drawing() && (fullRedraw_ || gWindowChanged || FooterDue());
  }
  void Notice(std::string text) override;

 private:
  bool Drawing() const { return !shut_ && !suspended_ && !gone_; }
  void SetUpColours();
  short PairFor(short fg, short bg);
  bool FollowSize();  // true when the terminal is large enough
  void ShowSizeMessage();
  void DrawCell(int index, uint16_t word);
  void ShowCursor(bool visible);
  void LeaveLastScreen();
  void DrawFooter(bool redrawn);
  std::string FooterText() const;  // the notice while it lasts, else the footer
  // The footer line must change: a notice came or went, or row 25 is due back.
  bool FooterDue() const {
    if (footerShown_ != FooterText()) return true;
    return overlaying_ && std::chrono::steady_clock::now() >= footerUntil_;
  }

  SCREEN* screen_;
  FILE* in_;
  FILE* out_;
  int ttyFd_;
  UniqueFd keyFd_;
  bool utf8_;
  struct sigaction oldWinch_;
  KeyDecoder decoder_;
  // A line of the console's own below the screen (row 26), or over row 25 for
  // a few seconds in a terminal of only 25 rows; empty for the door's console.
  std::string footer_;
  std::chrono::steady_clock::time_point footerUntil_;  // over row 25 until then
  bool overlaying_ = false;
  std::string notice_;
  std::chrono::steady_clock::time_point noticeUntil_{};
  std::string footerShown_;  // the text now on the footer's line, "" for none

  bool colours_ = false, colours16_ = false;
  std::array<short, 128> pairs_{};  // allocated colour pair per (fg, bg), 0 = none yet
  short nextPair_ = 1;

  std::array<uint16_t, CellScreen::kCells> drawn_{};
  bool fullRedraw_ = true;  // drawn_ does not match the terminal
  bool showingMessage_ = false;
  int cursorState_ = -1;  // last curs_set value
  bool suspended_ = false, shut_ = false;
  mutable bool gone_ = false;
};

bool SysopConsole::Gone() const {
  if (!gone_ && keyFd_.valid()) {
    pollfd p{keyFd_.get(), 0, 0};
    gone_ = poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }
  return gone_;
}

void SysopConsole::SetUpColours() {
  if (!has_colors() || start_color() == ERR) return;
  colours_ = true;
  colours16_ = COLORS >= 16;
}

// Pairs are made on first use: a door shows few colour combinations, and some
// terminals have fewer pairs than the 128 that every combination would need.
short SysopConsole::PairFor(short fg, short bg) {
  const int key = fg * 8 + bg;
  if (pairs_[key] == 0 && nextPair_ < COLOR_PAIRS) {
    init_pair(nextPair_, fg, bg);
    pairs_[key] = nextPair_++;
  }
  return pairs_[key];
}

bool SysopConsole::FollowSize() {
  struct winsize ws {};
  if (ioctl(ttyFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS)) {
    resizeterm(ws.ws_row, ws.ws_col);
    fullRedraw_ = true;
  }
  if (gWindowChanged) {
    gWindowChanged = 0;
    fullRedraw_ = true;
  }
  return LINES >= CellScreen::kRows && COLS >= CellScreen::kCols;
}

void SysopConsole::ShowSizeMessage() {
  const std::string text = SizeMessage(LINES, COLS, footer_.empty() ? "" : " Ctrl-] leaves.");
  const int col =
      COLS > static_cast<int>(text.size()) ? (COLS - static_cast<int>(text.size())) / 2 : 0;
  attrset(A_NORMAL);
  erase();
  mvaddnstr(LINES / 2, col, text.c_str(), COLS);
  ShowCursor(false);
  refresh();
  showingMessage_ = true;
}

void SysopConsole::DrawCell(int index, uint16_t word) {
  const auto ch = static_cast<uint8_t>(word & 0xFF);
  const auto attr = static_cast<uint8_t>(word >> 8);
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  const bool bright = fg & 0x08;

  attr_t attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
  short pair = 0;
  if (colours_) {
    short cursesFg = kPcToCurses[fg & 7];
    if (bright && colours16_) {
      cursesFg = static_cast<short>(cursesFg + 8);
    } else if (bright) {
      attrs |= A_BOLD;
    }
    pair = PairFor(cursesFg, kPcToCurses[bg]);
  } else {
    if (bright) attrs |= A_BOLD;
    if (bg != 0) attrs |= A_REVERSE;
  }

  wchar_t glyph[2] = {0, 0};
  glyph[0] = utf8_ ? static_cast<wchar_t>(Cp437ToUnicode(ch))
                   : static_cast<wchar_t>(static_cast<unsigned char>(Cp437ToAscii(ch)));
  cchar_t cell;
  setcchar(&cell, glyph, attrs, pair, nullptr);
  // The bottom-right cell leaves the cursor nowhere to go and reports an error,
  // but the character is stored all the same.
  mvadd_wch(index / CellScreen::kCols, index % CellScreen::kCols, &cell);
}

void SysopConsole::ShowCursor(bool visible) {
  const int state = visible ? 1 : 0;
  if (state == cursorState_) return;
  curs_set(state);
  cursorState_ = state;
}

void SysopConsole::Present(const CellScreen& cells) {
  if (!Drawing()) return;
  if (!FollowSize()) {
    if (!showingMessage_ || fullRedraw_) ShowSizeMessage();
    fullRedraw_ = false;
    return;
  }
  if (showingMessage_) {
    showingMessage_ = false;
    erase();
    fullRedraw_ = true;
  }
  const auto words = cells.Copy();
  // Under a footer over row 25 the cells are kept, not drawn, until it goes.
  const int hidden = overlaying_ ? (CellScreen::kRows - 1) * CellScreen::kCols : CellScreen::kCells;
  for (int i = 0; i < CellScreen::kCells; ++i) {
    if ((fullRedraw_ || words[i] != drawn_[i]) && i < hidden) DrawCell(i, words[i]);
  }
  drawn_ = words;
  DrawFooter(fullRedraw_);
  fullRedraw_ = false;
  if (cells.CursorVisible()) move(cells.CursorRow() - 1, cells.CursorCol() - 1);
  ShowCursor(cells.CursorVisible());
  refresh();
}

std::string SysopConsole::FooterText() const {
  const auto now = std::chrono::steady_clock::now();
  if (!notice_.empty() && now < noticeUntil_) return notice_;
  if (LINES > CellScreen::kRows || now < footerUntil_) return footer_;
  return {};
}

void SysopConsole::Notice(std::string text) {
  notice_ = std::move(text);
  noticeUntil_ = std::chrono::steady_clock::now() + kFooterOverlayTime;
  footerUntil_ = std::max(footerUntil_, noticeUntil_);
}

// The footer fills its whole line, so nothing of the row it covers (or of a
// longer text before it) shows through. The cells of row 25 it covered are
// drawn again as they are once it goes.
void SysopConsole::DrawFooter(bool redrawn) {
  if (footer_.empty()) return;
  const std::string text = FooterText();
  if (!redrawn && text == footerShown_ && !(overlaying_ && text.empty())) return;
  std::string line = text.substr(0, CellScreen::kCols);
  line.resize(CellScreen::kCols, ' ');
  const bool below = LINES > CellScreen::kRows;
  if (!below && text.empty()) {
    const int first = (CellScreen::kRows - 1) * CellScreen::kCols;
    for (int i = first; i < CellScreen::kCells; ++i) DrawCell(i, drawn_[i]);
    overlaying_ = false;
  } else {
    attrset(A_REVERSE);
    mvaddnstr(below ? CellScreen::kRows : CellScreen::kRows - 1, 0, line.c_str(),
              CellScreen::kCols);
    attrset(A_NORMAL);
    overlaying_ = !below;
  }
  footerShown_ = text;
}

std::optional<std::string> SysopConsole::ReadKey() {
  if (auto key = decoder_.Next()) return key;
  if (!keyFd_.valid()) return std::nullopt;
  char buf[64];
  for (;;) {
    const ssize_t n = read(keyFd_.get(), buf, sizeof buf);
    if (n > 0) {
      decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      // The terminal went away: stop offering a descriptor that would poll
      // readable for ever.
      keyFd_.reset();
      gone_ = true;
    }
    break;
  }
  decoder_.Flush();
  return decoder_.Next();
}

void SysopConsole::Suspend() {
  if (!Drawing()) return;
  def_prog_mode();
  endwin();
  suspended_ = true;
}

void SysopConsole::Resume() {
  if (shut_ || !suspended_) return;
  reset_prog_mode();
  suspended_ = false;
  clearok(curscr, TRUE);
  cursorState_ = -1;
  fullRedraw_ = true;
}

// A terminal with an alternate screen shows its own screen again at endwin, and
// the door's last words ("Returning you to DOS", the goodbye) would vanish with
// the alternate one: the last screen's text is printed there, so that it stays
// on the sysop's terminal as it would on a DOS console.
void SysopConsole::LeaveLastScreen() {
  const char* leave = tigetstr(const_cast<char*>("rmcup"));
  if (leave == nullptr || leave == kNotAString || *leave == '\0') return;
  if (showingMessage_ || fullRedraw_) return;  // no door screen on the terminal
  std::string text, row;
  for (int i = 0; i < CellScreen::kCells; ++i) {
    const auto ch = static_cast<uint8_t>(drawn_[i] & 0xFF);
    if (utf8_) {
      AppendUtf8(row, ch == 0 ? U' ' : Cp437ToUnicode(ch));
    } else {
      row += ch == 0 ? ' ' : Cp437ToAscii(ch);
    }
    if ((i + 1) % CellScreen::kCols != 0) continue;
    row.erase(row.find_last_not_of(' ') + 1);
    text += row + "\n";
    row.clear();
  }
  text.erase(text.find_last_not_of('\n') + 1);
  if (text.empty()) return;
  fputs((text + "\n").c_str(), out_);
  fflush(out_);
}

void SysopConsole::Shutdown() {
  if (shut_) return;
  shut_ = true;
  // A terminal that hung up has nothing left to restore.
  if (!suspended_ && !Gone()) {
    endwin();
    LeaveLastScreen();
  }
  sigaction(SIGWINCH, &oldWinch_, nullptr);
}

}  // namespace

bool IsSameTerminal(int ttyFd, int fd) {
  struct stat line {
  }, tty{};
  if (fd < 0 || fstat(fd, &line) != 0 || fstat(ttyFd, &tty) != 0) return false;
  if (line.st_dev == tty.st_dev && line.st_ino == tty.st_ino) return true;
  if (IsTerminalNode(ttyFd, line)) return true;
  // A terminal whose session is ours is our controlling terminal.
  const pid_t session = isatty(fd) ? tcgetsid(fd) : -1;
  return session != -1 && session == getsid(0);
}

namespace {

// A terminal ncurses can draw on needs a type to look up.
bool ConsoleWanted() { return !SettingOr("TERM", "").empty(); }

// lineFds: the descriptors of the caller's line, which the console must never
// share a terminal with; none for a monitor. tty: the controlling terminal,
// opened by the caller or here.
std::unique_ptr<LocalTerminal> OpenConsole(std::span<const int> lineFds, UniqueFd tty,
                                           std::string footer) {
  if (!ConsoleWanted()) return MakeHeadlessTerminal();
  if (!tty.valid() || LineUsesTerminal(tty.get(), lineFds)) return MakeHeadlessTerminal();
  const int ttyFd = tty.get();
  // Keys are read from a description of their own, so that its non-blocking
  // mode does not reach the one ncurses writes to.
  UniqueFd keyFd(open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  UniqueFd inFd(fcntl(ttyFd, F_DUPFD_CLOEXEC, 0));
  // Each descriptor handed to a FILE is closed by fclose from then on.
  FILE* out = fdopen(ttyFd, "w");
  if (out != nullptr) tty.release();
  FILE* in = inFd.valid() ? fdopen(inFd.get(), "r") : nullptr;
  if (in != nullptr) inFd.release();
  ScopeExit closeFiles([out, in] {
    for (FILE* f : {out, in}) {
      if (f != nullptr) fclose(f);
    }
  });
  if (!keyFd.valid() || out == nullptr || in == nullptr) return MakeHeadlessTerminal();

  // Only the character type follows the environment: number formatting elsewhere
  // in the program must stay in the C locale.
  setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  struct sigaction winch {
  }, oldWinch{};
  winch.sa_handler = OnWindowChange;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &oldWinch);

  SCREEN* screen = newterm(nullptr, out, in);
  if (screen == nullptr || tigetstr(const_cast<char*>("cup")) == nullptr ||
      tigetstr(const_cast<char*>("cup")) == kNotAString) {
    if (screen != nullptr) {
      endwin();
      delscreen(screen);
    }
    sigaction(SIGWINCH, &oldWinch, nullptr);
    return MakeHeadlessTerminal();
  }
  set_term(screen);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  intrflush(stdscr, FALSE);
  typeahead(-1);  // keys are ours to read; ncurses must not peek at them
  erase();
  closeFiles.Dismiss();
  return std::make_unique<SysopConsole>(screen, in, out, ttyFd, keyFd.release(), utf8, oldWinch,
                                        std::move(footer));
}

}  // namespace

int OpenConsoleTty() {
  return ConsoleWanted() ? open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
}

std::unique_ptr<LocalTerminal> OpenSysopTerminal(std::span<const int> lineFds, int ttyFd) {
  UniqueFd tty(ttyFd >= 0 ? fcntl(ttyFd, F_DUPFD_CLOEXEC, 0) : -1);
  return OpenConsole(lineFds, std::move(tty), {});
}

std::unique_ptr<LocalTerminal> OpenMonitorConsole(std::string footer) {
  return OpenConsole({}, UniqueFd(OpenConsoleTty()), std::move(footer));
}

}  // namespace hw
