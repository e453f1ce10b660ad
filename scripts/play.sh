#!/usr/bin/env bash
# Plays the game locally: builds the door and zqtool, makes a fresh copy of the
# sample installation with ZQ.DAT compiled from the question source, and starts
# the door there as a local (sysop) session. The door's screen is 80 x 25; in a
# smaller terminal (the common 80 x 24) it runs in its own 80 x 25 tmux session
# shown in this terminal. It needs only what building and playing need (the
# compiler, CMake, ncurses; tmux for a small terminal): the test suite's tools
# are scripts/test.sh's.
#   BUILD_DIR  build folder (default: build)
#   PLAY_DIR   the copy of the sample installation (default: play)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
play=${PLAY_DIR:-play}

rows=25 cols=80
if [ -t 0 ] && [ -t 1 ]; then
  read -r rows cols < <(stty size) || true
fi
if [ "$rows" -ge 25 ] && [ "$cols" -ge 80 ]; then
  bash scripts/deps.sh play
else
  bash scripts/deps.sh play tmux
fi

echo "Building zqtrivia and zqtool in $build/ (the first time takes a minute or so) ..."
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DHW_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target zqtrivia zqtool
door="$(cd "$build" && pwd)/zqtrivia"

echo "Making a fresh copy of the sample installation in $play/ ..."
rm -rf "$play"
cp -r sample "$play"
"$build/zqtool" compile "$play/questions.txt" "$play/ZQ.DAT"
cd "$play"

echo
echo "A local game, you being the sysop. To leave: E at the menu or at a question"
echo "(then N, or Y to see the top ten), or F8 at any time."

if [ "$rows" -ge 25 ] && [ "$cols" -ge 80 ]; then
  if [ -t 0 ]; then read -r -p "Press Enter to start. " _ || true; fi
  exec "$door" LOCAL
fi
if ! command -v tmux >/dev/null; then
  echo "This terminal is $cols x $rows and the door needs 80 x 25: make it larger," >&2
  echo "or install tmux to have the game in an 80 x 25 tmux session." >&2
  exec "$door" LOCAL
fi

echo "This terminal is $cols x $rows; the door needs 80 x 25, so it runs in its own"
echo "80 x 25 tmux session shown here. The view follows the cursor, so the bottom row"
echo "(the sysop's second status row) may be out of sight. The session ends with"
echo "the game."
read -r -p "Press Enter to start. " _ || true

# A private tmux server (its own socket, no prefix key, so that every key
# reaches the door) holding an 80 x 25 window whatever the size of the client;
# the session goes away with the game, or when this terminal closes (the
# client then leaves, and an unattached session is destroyed).
own=$(mktemp -d /tmp/zqtrivia-play.XXXXXX)
tmux_own=(tmux -u -S "$own/tmux")
trap '"${tmux_own[@]}" kill-server 2>/dev/null || true; rm -rf "$own"' EXIT
trap 'exit 129' HUP
trap 'exit 143' TERM
unset TMUX
printf 'set-option -g %s\n' 'status off' 'prefix None' 'prefix2 None' > "$own/tmux.conf"
"${tmux_own[@]}" -f "$own/tmux.conf" \
  new-session -d -s zqtrivia -x 80 -y 25 -c "$PWD" "exec $(printf '%q' "$door") LOCAL" \; \
  set-option -g window-size manual \; \
  set-hook -g client-attached 'set-option -g destroy-unattached on'
"${tmux_own[@]}" attach-session -t zqtrivia
