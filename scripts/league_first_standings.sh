#!/bin/bash
# From empty folders to a board's first league standings, counting the sysops'
# commands: a hub and one board on loopback, Debian's binkd, every step bounded
# by `timeout`. The binkd.conf lines are the ones `join` and `hub init` print
# (configuration, not commands). Fails when it takes more than five commands or
# no standings arrive. Ends the binkd it starts.
#
#   bash scripts/league_first_standings.sh [BUILD-DIR]   (default build)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
ZQTOOL=$(cd "${1:-$root/build}" && pwd)/zqtool
BINKD=${BINKD:-/usr/sbin/binkd}
[ -x "$BINKD" ] || { echo "binkd is not installed (apt-get install binkd)"; exit 77; }
W=$(mktemp -d "${TMPDIR:-/tmp}/zq-league-first.XXXXXX")
hub_pid=
trap '[ -n "$hub_pid" ] && kill -- -"$hub_pid" 2>/dev/null; wait 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$W"' EXIT
port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
hub_port=$(port)
board_port=$(port)

count=0
run() { # one of the sysops' commands
  count=$((count + 1))
  local words="$2 $3"
  [ "$3" = hub ] && words="$words $4"
  echo "[$count] zqtool $words"
  timeout 60 "$@" >"$W/out.$count" 2>&1 || { cat "$W/out.$count"; echo "command $count failed"; exit 1; }
}

mkdir -p "$W"/hub/{in,unsecure,temp,outbound} "$W"/board/{in,unsecure,temp,outbound,obox,league,door}
conf() { # folder node port
  cat <<CONF
domain zqnet $W/$1/outbound 99
address 99:1/$2@zqnet
sysname "$1"
location "loopback"
sysop "sysop"
nodeinfo 115200,TCP,BINKP
listen 127.0.0.1:$3
log $W/$1/binkd.log
conlog 0
pid-file $W/$1/binkd.pid
inbound $W/$1/in
inbound-nonsecure $W/$1/unsecure
temp-inbound $W/$1/temp
CONF
}
{ conf hub 100 "$hub_port"
  echo "skip unsecure !0 *.zq?"
  echo "exec \"$ZQTOOL league hub queue --dir $W/hub/league --toss *F *A0 *P\" *.zqs"
  echo "node 99:1/101@zqnet 127.0.0.1:$board_port pw101"; } >"$W/hub/binkd.conf"
{ conf board 101 "$board_port"
  echo "node 99:1/100@zqnet 127.0.0.1:$hub_port pw101 - $W/board/obox"; } >"$W/board/binkd.conf"

run "$ZQTOOL" league hub init --dir "$W/hub/league" --league first-season --address 99:1/100@zqnet \
  --outbound "$W/hub/outbound" --inbound "$W/hub/in" --zone 99
cd "$W/board/door" || exit 1
run "$ZQTOOL" league join --dir "$W/board/league" --league first-season --address 99:1/101@zqnet \
  --hub 99:1/100@zqnet --hub-key "$(head -1 "$W/hub/league/public.key")" --inbound "$W/board/in" \
  --filebox "$W/board/obox" --binkd "$BINKD" --binkd-conf "$W/board/binkd.conf"
run "$ZQTOOL" league hub roster --dir "$W/hub/league" add 99:1/101@zqnet \
  "$(head -1 "$W/board/league/public.key")"
count=$((count + 1)); echo "[$count] binkd -s hub/binkd.conf (the hub's mailer, left running)"
setsid timeout 60 "$BINKD" -s "$W/hub/binkd.conf" </dev/null >"$W/hub/stdout" 2>&1 &
hub_pid=$!
for _ in $(seq 100); do [ -f "$W/hub/binkd.pid" ] && break; sleep 0.05; done
sleep 0.2
# A round played on the board, as the door writes it.
printf '%s\tAnn\t30\t4\t1\t0123456789abcdef\r\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" >"$W/board/league/LEAGUE.LOG"
run "$ZQTOOL" league send --poll --wait 20

if [ -s "$W/board/league/league.json" ] && grep -q '"Ann' "$W/board/league/league.json" && [ "$count" -le 5 ]; then
  echo "first standings after $count commands"
  exit 0
fi
echo "no standings after $count commands"; cat "$W/out.$count"
exit 1
