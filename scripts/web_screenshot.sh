#!/usr/bin/env bash
# Makes the README's pictures of the web page again: zqtool web writes the page
# from a top ten like the other pictures' into a scratch folder, and headless
# Chromium (Debian's, a fresh profile, nothing fetched) draws it as a desktop
# and as a phone sees it. Run it after changing the page.
#   BUILD_DIR  build folder (default: build)
#   OUT_DIR    where the PNGs go (default: docs/images)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh play chromium fonts-pc
build=${BUILD_DIR:-build}
out=${OUT_DIR:-docs/images}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DHW_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target zqtool
zqtool="$(cd "$build" && pwd)/zqtool"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work=$(mktemp -d /tmp/zqtrivia-web.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '%s\r\n' ZQKWZ1.BLT ' 140 ,Wren Alder' ' 110 ,Jules Harrow' ' 90 ,Mira Kestrel' \
  ' 60 ,Otto Fenwick' ' 30 ,Lena Marsh' ' 0 ,NO NAME' ' 0 ,NO NAME' ' 0 ,NO NAME' \
  ' 0 ,NO NAME' ' 0 ,NO NAME' > ZQKWZ1.BUL
mkdir site
"$zqtool" web site --board "The Sample BBS" >/dev/null
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
shoot() {
  timeout 120 chromium --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/profile" "${sandbox[@]}" \
    --hide-scrollbars --force-device-scale-factor=1 --window-size="$1" \
    --screenshot="$out/$2" "file://$work/site/index.html" 2>/dev/null
}
shoot 800,520 web-page.png
shoot 390,560 web-page-phone.png
echo "screenshots: web-page.png and web-page-phone.png in $out"
