#!/usr/bin/env python3
"""Turns a tmux pane captured with `capture-pane -e -p -N` (UTF-8, SGR colours)
into an ANSI screen in code page 437, one cursor position per row, so that a
renderer such as ansilove draws exactly the 80 x 25 cells the pane shows.

tmux writes bright colours as 90-97 / 100-107 and changes only what differs
from the cell before; every cell is written here with its whole attribute
(reset, bold for a bright foreground, blink), which a DOS ANSI reader needs.

usage: tmux_to_ansi.py ROWS < capture > screen.ans
"""
import re
import sys

SGR = re.compile(r"\x1b\[([0-9;]*)m")


def apply(params, state):
    fg, bg, blink = state
    codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            fg, bg, blink = 7, 0, False
        elif c == 5:
            blink = True
        elif c == 25:
            blink = False
        elif 30 <= c <= 37:
            fg = c - 30
        elif c == 39:
            fg = 7
        elif 40 <= c <= 47:
            bg = c - 40
        elif c == 49:
            bg = 0
        elif 90 <= c <= 97:
            fg = c - 90 + 8
        elif 100 <= c <= 107:
            bg = c - 100
        elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            n = codes[i + 2] % 16
            if c == 38:
                fg = n
            else:
                bg = n % 8
            i += 2
        i += 1
    return fg, bg, blink


def attribute(state):
    fg, bg, blink = state
    parts = ["0"]
    if fg >= 8:
        parts.append("1")
    if blink:
        parts.append("5")
    parts += [str(30 + fg % 8), str(40 + bg)]
    return "\x1b[" + ";".join(parts) + "m"


def main():
    rows = int(sys.argv[1])
    lines = sys.stdin.read().split("\n")[:rows]
    out = bytearray(b"\x1b[0m\x1b[2J")
    state = (7, 0, False)
    for row, line in enumerate(lines, start=1):
        out += b"\x1b[%d;1H" % row
        written = None
        col = 0
        pos = 0
        while pos < len(line) and col < 80:
            m = SGR.match(line, pos)
            if m:
                state = apply(m.group(1), state)
                pos = m.end()
                continue
            if line[pos] == "\x1b":  # any other sequence: not a cell
                pos += 1
                continue
            if written != state:
                out += attribute(state).encode("ascii")
                written = state
            out += line[pos].encode("cp437", errors="replace")
            col += 1
            pos += 1
    out += b"\x1b[0m"
    sys.stdout.buffer.write(bytes(out))


if __name__ == "__main__":
    main()
