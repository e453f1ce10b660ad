#!/usr/bin/env bash
# What an idle caller costs the host: a real call waits at the first prompt
# while nobody types, and over a stretch of seconds the door's processor time
# (utime + stime from /proc/<pid>/stat) and its wake-ups (voluntary context
# switches from /proc/<pid>/status) are taken and printed, with the wake-ups per
# 10 seconds (the door sleeps until something is due: the status line's slot,
# the line check of a silent line, the timeouts). A figure, not a test: it
# asserts nothing.
#
#   bench/idle_cpu.sh [path/to/zqtrivia] [seconds] [device|fd]
#                                  (defaults: build/zqtrivia, 60, device)
#
# The caller's terminal is a tmux pane (its tty is the door's COM1, and tmux
# answers the door's ANSI test); the door itself runs headless in a session of
# its own. "device" names the pane's tty in HATCHWORK_COM1 (the door reopens it
# after a minute and two of silence); "fd" hands it over as descriptor 3, the
# way a BBS hands a line the door must keep open. The door inherits the
# environment: HATCHWORK_LIVE_NODES=1 bash bench/idle_cpu.sh ... measures it
# with its peer socket in the wait as well.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/zqtrivia}")
seconds=${2:-60}
mode=${3:-device}
[ -x "$bin" ] || { echo "no program at $bin (build the zqtrivia target)" >&2; exit 1; }
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }

work=$(mktemp -d)
sock=$work/tmux.sock
door=
cleanup() {
  if [ -n "$door" ]; then kill "$door" 2>/dev/null || true; fi
  tmux -S "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A DOOR.SYS installation with 45 minutes left.
crlf() { printf '%s\r\n' "$@"; }
crlf "COM1:" 38400 8 1 38400 Y N N N "JOHN DOE" SPRINGFIELD 555-0100 555-0101 SECRET 100 12 \
  03/20/26 2700 45 GR 23 N 1,2,3 2 12/31/99 7 Z 4 9 120 2048 01/02/70 'C:\BBS\MAIN\' \
  'C:\BBS\GEN\' "SAM SYSOP" JD 02:00 Y Y Y 7 0 03/19/26 14:00 20:15 99 1 500 900 \
  "A regular" 3 2 >"$work/DOOR.SYS"
crlf DOOR.SYS "THE BENCH BBS" SAM SYSOP >"$work/DOOR.CFG"
crlf ANSI.BLT PLAIN.BLT x x x x >"$work/SYSOP.CFG"
for screen in 0001 0002 0005 0006 0009; do printf '[%s]' "$screen" >"$work/$screen.DAT"; done
crlf HELP >"$work/HELP.DAT"
: >"$work/ZQ.DAT"

printf 'set -g status off\n' >"$work/tmux.conf"
tmux -S "$sock" -f "$work/tmux.conf" new-session -d -x 80 -y 25 'exec sleep 100000'
line=$(tmux -S "$sock" display-message -p '#{pane_tty}')

# Without job control the background child leads no process group, so setsid
# runs the door in place and $! is the door's own pid.
cd "$work"
if [ "$mode" = fd ]; then
  HATCHWORK_COM1=fd:3 setsid "$bin" DOOR.CFG </dev/null >"$work/door.log" 2>&1 3<>"$line" &
else
  HATCHWORK_COM1=$line setsid "$bin" DOOR.CFG </dev/null >"$work/door.log" 2>&1 &
fi
door=$!

prompt_seen=
for _ in $(seq 150); do
  if tmux -S "$sock" capture-pane -p | grep -q 'Your choice please'; then prompt_seen=1; break; fi
  sleep 0.2
done
[ -n "$prompt_seen" ] || { echo "the door never reached its prompt" >&2; exit 1; }

ticks() { sed 's/^.*) //' "/proc/$door/stat" | awk '{ print $12 + $13 }'; }
switches() { awk -v key="$1" '$1 == key":" { print $2 }' "/proc/$door/status"; }

hz=$(getconf CLK_TCK)
grep -E "VmHWM|VmRSS" /proc/$door/status
t0=$(ticks); v0=$(switches voluntary_ctxt_switches); n0=$(switches nonvoluntary_ctxt_switches)
sleep "$seconds"
t1=$(ticks); v1=$(switches voluntary_ctxt_switches); n1=$(switches nonvoluntary_ctxt_switches)

awk -v s="$seconds" -v mode="$mode" -v t=$((t1 - t0)) -v hz="$hz" -v v=$((v1 - v0)) -v n=$((n1 - n0)) 'BEGIN {
  cpu = t / hz
  printf "idle caller at a prompt for %d s (line: %s):\n", s, mode
  printf "  cpu time (utime+stime)  %.3f s  (%.2f %% of one core)\n", cpu, 100 * cpu / s
  printf "  voluntary wake-ups      %d  (%.2f per second, %.1f per 10 s)\n", v, v / s, 10 * v / s
  printf "  involuntary switches    %d\n", n
}'
