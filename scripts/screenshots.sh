#!/usr/bin/env bash
# Makes the README's pictures again from the program's own screens: the door
# runs on a fresh copy of the sample installation in a private 80 x 25 tmux
# server, each screen is captured with its colours (capture-pane -e), turned
# into a CP437 ANSI screen by scripts/tmux_to_ansi.py and drawn as PNG by
# ansilove with its 80 x 25 PC font. Run it after changing a screen.
#   BUILD_DIR  build folder (default: build)
#   OUT_DIR    where the PNGs go (default: docs/images)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh play tmux ansilove python3 telnet
build=${BUILD_DIR:-build}
out=${OUT_DIR:-docs/images}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DHW_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target zqtrivia zqtool
door="$(cd "$build" && pwd)/zqtrivia"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

work=$(mktemp -d /tmp/zqtrivia-shots.XXXXXX)
sock="$work/tmux"
trap 'tmux -S "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
game="$work/game"
cp -r sample "$game"
"$build/zqtool" compile "$game/questions.txt" "$game/ZQ.DAT" >/dev/null
# A top ten with some players in it; the sysop's round below adds the sysop.
printf '%s\r\n' ZQKWZ1.BLT ' 140 ,Wren Alder' ' 110 ,Jules Harrow' ' 90 ,Mira Kestrel' \
  ' 60 ,Otto Fenwick' ' 30 ,Lena Marsh' ' 0 ,NO NAME' ' 0 ,NO NAME' ' 0 ,NO NAME' \
  ' 0 ,NO NAME' ' 0 ,NO NAME' > "$game/ZQKWZ1.BUL"
right=$(grep -m1 -i '^answer:' "$game/questions.txt" | tr -d ' \r' | cut -d: -f2)
# The demonstration caller logs on now (DOOR.SYS line 44), so the status row
# shows the minutes of this call, not the hours since the sample was written.
awk -v now="$(date +%H:%M)" 'NR == 44 { $0 = now "\r" } 1' sample/DOOR.SYS > "$game/DOOR.SYS"

t() { tmux -u -S "$sock" "$@"; }
# Waits until the pane shows the text (10 s at most).
wait_for() {
  local pane=$1 text=$2
  for _ in $(seq 100); do
    if t capture-pane -p -t "$pane" | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  echo "screenshots: \"$text\" never showed in $pane:" >&2
  t capture-pane -p -t "$pane" >&2
  exit 1
}
# F8 ends the call; waits until the door has ended (its pane is dead).
end_call() {
  local pane=$1
  t send-keys -t "$pane" F8
  for _ in $(seq 100); do
    if [ "$(t display-message -p -t "$pane" '#{pane_dead}')" = 1 ]; then return 0; fi
    sleep 0.1
  done
  echo "screenshots: the door in $pane did not end" >&2
  exit 1
}
shot() {
  local pane=$1 name=$2
  sleep 0.5  # the screen is complete, not half drawn
  t capture-pane -e -p -N -t "$pane" | python3 scripts/tmux_to_ansi.py 25 > "$work/$name.ans"
  ansilove -q -o "$out/$name.png" "$work/$name.ans" >/dev/null
  echo "wrote $out/$name.png"
}

t -f /dev/null new-session -d -s sysop -x 80 -y 25 -c "$game" -e LANG=C.UTF-8 "$door LOCAL" \; \
  set-option -g status off \; set-option -g remain-on-exit on
wait_for sysop "Press (ENTER) to Continue"
t send-keys -t sysop Enter
wait_for sysop "Welcome To Gloam-Strider Trivia"
shot sysop main-menu
t send-keys -t sysop 1 Enter
wait_for sysop "YOUR ANSWER =====>"
shot sysop question
t send-keys -t sysop "$right" Enter
wait_for sysop "CORRECT"
sleep 3  # past the verdict, on the next question
t send-keys -t sysop V Enter
wait_for sysop "Top Ten Scores"
shot sysop top-ten
end_call sysop

# A remote call as the sysop sees it: the caller's terminal is a second tmux
# window (its pane's tty is the door's COM1, and tmux answers the door's ANSI
# test), the sysop's console the first: the caller reads the help, the status
# rows show the caller.
t new-session -d -s call -x 80 -y 25 -c "$game" -e LANG=C.UTF-8 "exec sleep 3600"
caller_tty=$(t display-message -p -t call '#{pane_tty}')
t new-window -d -t call: -n console -c "$game" -e LANG=C.UTF-8 \
  -e "HATCHWORK_COM1=$caller_tty" "$door zqtrivia.cfg"
wait_for call:0 "Your choice please"
t send-keys -t call:0 Y Enter
wait_for call:0 "Press (ENTER) to Continue"
t send-keys -t call:0 Enter
wait_for call:console "Welcome To Gloam-Strider Trivia"
t send-keys -t call:0 H Enter
wait_for call:console "Press (ENTER) to Continue"
shot call:console sysop-console
end_call call:console

# What a caller sees in a plain telnet client: the stand-alone wrapper takes one
# connection on a loopback port, Debian's telnet plays the caller in a UTF-8 pane.
export ZQ_HOME=$game ZQ_DOOR=$door HATCHWORK_TELNET_NEGOTIATE=1
python3 - "$work/port" "$PWD/docs/hosts/zqtrivia-telnet" <<'EOF' &
import os, socket, sys
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
with open(sys.argv[1] + ".part", "w") as f:
    f.write(str(listener.getsockname()[1]))
os.rename(sys.argv[1] + ".part", sys.argv[1])
call, _ = listener.accept()
listener.close()
os.dup2(call.fileno(), 0)
os.dup2(call.fileno(), 1)
os.setsid()
os.execv(sys.argv[2], [sys.argv[2]])
EOF
for _ in $(seq 100); do [ -f "$work/port" ] && break; sleep 0.1; done
t new-session -d -s telnet -x 80 -y 25 -e LANG=C.UTF-8 "telnet 127.0.0.1 $(cat "$work/port")"
wait_for telnet "Your choice please"
t send-keys -t telnet Y Enter
wait_for telnet "Press (ENTER) to Continue"
t send-keys -t telnet Enter
wait_for telnet "Welcome To Gloam-Strider Trivia"
t send-keys -t telnet 1 Enter
wait_for telnet "YOUR ANSWER =====>"
shot telnet telnet-caller
