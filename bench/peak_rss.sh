#!/usr/bin/env bash
# The memory of a whole local call: zqtrivia LOCAL runs in a tmux pane (the
# sysop's console) on a copy of sample/ with its questions compiled, and keys
# are pressed through a short game: the opening screen, a round of five
# answers, the exit with the top-ten list. VmHWM (peak resident set) is read
# from /proc/<pid>/status at each step and until the door has exited. Prints
# figures; asserts nothing.
#
#   bench/peak_rss.sh [path/to/zqtrivia]    (default build/zqtrivia; zqtool beside it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/zqtrivia}")
tool=$(dirname "$bin")/zqtool
[ -x "$bin" ] || { echo "no program at $bin (build the zqtrivia target)" >&2; exit 1; }
[ -x "$tool" ] || { echo "no zqtool beside $bin (build the zqtool target)" >&2; exit 1; }
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }

work=$(mktemp -d)
sock=$work/tmux.sock
cleanup() {
  tmux -S "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp -r "$root/sample" "$work/install"
"$tool" compile "$work/install/questions.txt" "$work/install/ZQ.DAT" >/dev/null

printf 'set -g status off\n' >"$work/tmux.conf"
tmux -S "$sock" -f "$work/tmux.conf" new-session -d -x 80 -y 25 \
  "cd '$work/install' && exec '$bin' LOCAL"
door=$(tmux -S "$sock" display-message -p '#{pane_pid}')

# The highest VmHWM seen, sampled every 50 ms by a watcher until the door is gone.
peak_file=$work/peak
(
  peak=0
  while kb=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$door/status" 2>/dev/null) && [ -n "$kb" ]; do
    [ "$kb" -gt "$peak" ] && peak=$kb && echo "$peak" >"$peak_file"
    sleep 0.05
  done
) &
watcher=$!

hwm() { awk '$1 == "VmHWM:" { print $2 }' "/proc/$door/status" 2>/dev/null || echo "?"; }
wait_for() {
  for _ in $(seq 100); do
    if tmux -S "$sock" capture-pane -p 2>/dev/null | grep -q "$1"; then return 0; fi
    sleep 0.1
  done
  echo "the door never showed '$1'" >&2
  tmux -S "$sock" capture-pane -p >&2 || true
  exit 1
}
keys() { tmux -S "$sock" send-keys "$@"; }

wait_for 'Press (ENTER) to Continue'
at_opening=$(hwm)
keys Enter
wait_for 'Your choice'
keys 1 Enter
for n in 1 2 3 4 5; do
  wait_for "No\. $n "
  wait_for 'YOUR ANSWER'
  keys "$(printf 'ABCD' | cut -c$(((n % 4) + 1)))" Enter
done
wait_for 'No\. 6 '
in_round=$(hwm)
keys E Enter
wait_for 'Top Ten List'
keys Y
wait_for 'Top Ten Scores'
at_top_ten=$(hwm)
keys Enter
wait "$watcher"

echo "peak resident set (VmHWM) of a local call, kB:"
echo "  at the opening screen   $at_opening"
echo "  after a round of five   $in_round"
echo "  at the top-ten list     $at_top_ten"
echo "  whole call              $(cat "$peak_file")"
