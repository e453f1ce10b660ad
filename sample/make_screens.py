#!/usr/bin/env python3
"""Builds the screen files of the sample installation.

    python3 make_screens.py              (writes the .DAT files next to this script)
    python3 make_screens.py --out DIR    (writes them into DIR instead)

Every screen is drawn as pieces of text at a row and column in PC colours
(foreground 0-15, background 0-7) and written as ANSI in code page 437: one line
per screen row, each starting with a cursor position, colour changes as SGR
sequences, CR LF line ends. Pieces are checked before anything is written: they
must stay within 79 columns and 23 rows, must not overlap, and must keep clear
of the places where the game writes its own text over the screen (the reserved
areas below). Column 80 is left alone so that no terminal wraps a full line.

HELP.DAT is shown line by line and paged by the game, so it is plain text lines
with colour only: no cursor positioning, 20 lines at most.
"""

import pathlib
import sys

ESC = "\x1b"
LAST_ROW = 23
LAST_COL = 79
HELP_MAX_LINES = 20

# PC colour number (0-7) to the ANSI colour digit.
ANSI_DIGIT = [0, 4, 2, 6, 1, 5, 3, 7]


def sgr(fg, bg):
    """The SGR sequence for a PC colour pair: bright as bold, 16+ as blinking."""
    parts = ["0"]
    if fg & 16:
        parts.append("5")
    if fg & 8:
        parts.append("1")
    parts.append("3%d" % ANSI_DIGIT[fg & 7])
    parts.append("4%d" % ANSI_DIGIT[bg & 7])
    return "%s[%sm" % (ESC, ";".join(parts))


class Screen:
    """A positioned ANSI screen built from pieces of text."""

    def __init__(self, name, reserved=()):
        self.name = name
        # (row, first column, last column, what the game writes there)
        self.reserved = list(reserved)
        self.pieces = []  # (row, col, text, fg, bg)

    def text(self, row, col, text, fg=7, bg=0):
        last = col + len(text) - 1
        if not (1 <= row <= LAST_ROW and 1 <= col and last <= LAST_COL):
            sys.exit("%s: %r at row %d col %d leaves the screen" % (self.name, text, row, col))
        for r, first, end, what in self.reserved:
            if r == row and col <= end and last >= first:
                sys.exit("%s: %r at row %d col %d covers %s" % (self.name, text, row, col, what))
        for r, c, t, _, _ in self.pieces:
            if r == row and col <= c + len(t) - 1 and last >= c:
                sys.exit("%s: %r at row %d col %d overlaps %r" % (self.name, text, row, col, t))
        self.pieces.append((row, col, text, fg, bg))

    def centre(self, row, text, fg=7, bg=0, left=1, right=LAST_COL):
        self.text(row, left + (right - left + 1 - len(text)) // 2, text, fg, bg)

    def box(self, top, left, bottom, right, fg, bg=0, double=True, title=None, title_fg=None):
        """A frame, with an optional title in its top edge."""
        h, v, tl, tr, bl, br = "═║╔╗╚╝" if double else "─│┌┐└┘"
        width = right - left - 1
        if title:
            label = " %s " % title
            lead = (width - len(label)) // 2
            self.text(top, left, tl + h * lead, fg, bg)
            self.text(top, left + 1 + lead, label, title_fg if title_fg is not None else fg, bg)
            self.text(top, left + 1 + lead + len(label), h * (width - lead - len(label)) + tr, fg, bg)
        else:
            self.text(top, left, tl + h * width + tr, fg, bg)
        for row in range(top + 1, bottom):
            self.text(row, left, v, fg, bg)
            self.text(row, right, v, fg, bg)
        if bottom > top:
            self.text(bottom, left, bl + h * width + br, fg, bg)

    def render(self):
        out = []
        for row in sorted({p[0] for p in self.pieces}):
            pieces = sorted(p for p in self.pieces if p[0] == row)
            line = ""
            cursor = None
            colour = None
            for _, col, text, fg, bg in pieces:
                if cursor != col:
                    line += "%s[%d;%dH" % (ESC, row, col)
                if colour != (fg, bg):
                    line += sgr(fg, bg)
                    colour = (fg, bg)
                line += text
                cursor = col + len(text)
            out.append(line + ESC + "[0m\r\n")
        return "".join(out).encode("cp437")


# Letters of the banner, five rows of six columns each.
BIG_LETTERS = {
    "Z": ["██████", "   ██ ", "  ██  ", " ██   ", "██████"],
    # The tail crosses the lower right, so the Q never reads as an O.
    "Q": [" ████ ", "██  ██", "██  ██", "██ ██ ", " ██ ██"],
    "T": ["██████", "  ██  ", "  ██  ", "  ██  ", "  ██  "],
    "R": ["█████ ", "██  ██", "█████ ", "██ ██ ", "██  ██"],
    "I": ["██████", "  ██  ", "  ██  ", "  ██  ", "██████"],
    "V": ["██  ██", "██  ██", "██  ██", " ████ ", "  ██  "],
    "A": [" ████ ", "██  ██", "██████", "██  ██", "██  ██"],
    " ": ["   "] * 5,
}


def banner(screen, top, word, colours):
    rows = [" ".join(BIG_LETTERS[c][r] for c in word) for r in range(5)]
    width = len(rows[0])
    left = 1 + (LAST_COL - width) // 2
    for r, text in enumerate(rows):
        # Each run of blocks is its own piece, so the blanks between stay untouched.
        col = 0
        while col < len(text):
            if text[col] == " ":
                col += 1
                continue
            end = col
            while end < len(text) and text[end] != " ":
                end += 1
            screen.text(top + r, left + col, text[col:end], colours[r])
            col = end


def opening_screen():
    # Shown before the "Press ENTER" pause, which the game puts on row 23.
    s = Screen("0001.DAT", reserved=[(23, 1, 80, "the pause prompt")])
    s.box(1, 1, 22, LAST_COL, fg=9)
    banner(s, 3, "ZQ TRIVIA", [15, 11, 11, 3, 3])
    s.centre(9, "~ a multiple-choice trivia door ~", fg=14)
    s.box(11, 6, 19, 74, fg=3, double=False)
    s.centre(13, "Answer each question with the key A, B, C or D.", fg=15)
    s.centre(14, "Every right answer is worth 10 points.", fg=15)
    s.centre(16, "Your score and your place in the questions are kept", fg=7)
    s.centre(17, "from call to call, and the best ten make the bulletin.", fg=7)
    s.centre(20, "Player scores start over on the first day of each month;", fg=7)
    s.centre(21, "the top ten keeps the best scores until they are beaten.", fg=7)
    return s


def round_screen():
    s = Screen(
        "0002.DAT",
        reserved=[
            (4, 1, 80, "the question"),
            (8, 6, 34, "answer A"),
            (9, 6, 34, "answer B"),
            (10, 6, 34, "answer C"),
            (11, 6, 34, "answer D"),
            (19, 5, 27, "the score"),
            (19, 42, 58, "the status"),
            (20, 10, 12, "the question number"),
            (21, 4, 80, "the answer prompt"),
        ],
    )
    s.box(1, 1, 3, LAST_COL, fg=9)
    s.centre(2, "Z Q   T R I V I A", fg=15)
    s.text(5, 2, "─" * (LAST_COL - 2), fg=8)
    s.box(6, 3, 13, 76, fg=3, double=False, title="Your choices", title_fg=11)
    # The keys, on the right half of the answer box beside the answers.
    keys = [
        ("A - D", "answer"),
        ("R", "show again"),
        ("V", "top ten"),
        ("H", "help"),
        ("Q", "main menu"),
        ("E", "leave the game"),
    ]
    for i, (key, what) in enumerate(keys):
        s.text(7 + i, 38, "│", fg=8)
        s.text(7 + i, 42, key, fg=15)
        s.text(7 + i, 49, what, fg=7)
    # The scoreboard's lower edge carries the question number: the game writes
    # it into the gap left at columns 10-12.
    s.text(18, 1, "╔" + "═" * 30 + " Scoreboard " + "═" * 35 + "╗", fg=9)
    s.text(19, 1, "║", fg=9)
    s.text(19, LAST_COL, "║", fg=9)
    s.text(20, 1, "╚═══", fg=9)
    s.text(20, 6, "No.", fg=3)
    s.text(20, 14, "═" * (LAST_COL - 14) + "╝", fg=9)
    s.text(19, 35, "│", fg=8)
    # Light grey: dark grey on black is hard to read on many terminals.
    s.text(22, 4, "Type your answer and press ENTER.", fg=7)
    return s


def main_menu():
    s = Screen(
        "0009.DAT",
        reserved=[
            (4, 12, 42, "the welcome line"),
            (4, 59, 69, "the version"),
            (7, 13, 36, "choice 1"),
            (11, 13, 20, "choice H"),
            (22, 43, 80, "the caller's choice"),
        ],
    )
    s.box(2, 6, 18, 74, fg=9, title="MAIN MENU", title_fg=14)
    s.text(5, 7, "─" * 67, fg=9)
    for row, key_col in ((7, 10), (11, 10), (15, 10)):
        s.text(row, key_col, "■", fg=11)
    s.text(7, 42, "play a round of questions", fg=7)
    s.text(11, 42, "how to play", fg=7)
    s.text(15, 13, "E = Exit", fg=15)
    s.text(15, 42, "back to the BBS", fg=7)
    s.centre(20, "Press 1, H or E, then ENTER.", fg=8)
    s.text(22, 30, "Your choice:", fg=14)
    return s


def thanks_screen():
    # Shown first at the exit; the farewell screen is drawn below it.
    s = Screen("0006.DAT")
    s.box(3, 10, 10, 70, fg=9)
    s.centre(5, "Thanks for playing ZQ TRIVIA!", fg=15)
    s.centre(7, "Your points and your place in the questions", fg=7)
    s.centre(8, "are kept for your next call.", fg=7)
    return s


def farewell_screen():
    s = Screen("0005.DAT")
    s.box(13, 10, 19, 70, fg=3, double=False)
    s.centre(15, "The Top Ten list is up to date.", fg=11)
    s.centre(17, "Returning you to the board ... see you next call!", fg=14)
    return s


HELP_LINES = [
    (14, "                            HOW TO PLAY ZQ TRIVIA"),
    (9, " " + "═" * 77),
    (7, ""),
    (7, "  Every question comes with four answers. Type the letter of the one you"),
    (7, "  think is right and press ENTER. These keys work at the answer prompt:"),
    (7, ""),
    (15, "     A, B, C, D   answer the question on the screen"),
    (15, "     R            show the same question again"),
    (15, "     V            view the top ten players"),
    (15, "     H            this help"),
    (15, "     Q            quit to the main menu (your score is saved)"),
    (15, "     E            leave the game and return to the BBS (score saved)"),
    (7, ""),
    (11, "  Every right answer earns 10 points; a wrong answer costs you nothing."),
    (11, "  The questions come in order, and when you play again you continue with"),
    (11, "  the question you stopped at, keeping your score."),
    (11, "  Player scores start over on the first day of each month; the top ten"),
    (11, "  keeps the best scores until they are beaten."),
    (9, " " + "═" * 77),
]


def help_file():
    if len(HELP_LINES) > HELP_MAX_LINES:
        sys.exit("HELP.DAT: %d lines, at most %d" % (len(HELP_LINES), HELP_MAX_LINES))
    out = []
    for fg, text in HELP_LINES:
        if len(text) > LAST_COL:
            sys.exit("HELP.DAT: line wider than %d columns: %r" % (LAST_COL, text))
        out.append((sgr(fg, 0) + text + ESC + "[0m") if text else "")
    return "".join(line + "\r\n" for line in out).encode("cp437")


def main():
    here = pathlib.Path(__file__).resolve().parent
    if len(sys.argv) == 3 and sys.argv[1] == "--out":
        here = pathlib.Path(sys.argv[2])
    elif len(sys.argv) != 1:
        sys.exit("usage: make_screens.py [--out DIR]")
    screens = [opening_screen(), round_screen(), thanks_screen(), farewell_screen(), main_menu()]
    for screen in screens:
        (here / screen.name).write_bytes(screen.render())
    (here / "HELP.DAT").write_bytes(help_file())


if __name__ == "__main__":
    main()
