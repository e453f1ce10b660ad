#!/usr/bin/env bash
# The whole test suite: installs what it needs, configures, builds, runs CTest.
#   BUILD_DIR   build folder (default: build)
#   SANITIZE=1  build with AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
# The rules the compiler cannot check: the format, and no include that climbs
# out of its folder past the layers' include roots.
bash scripts/check_sources.sh
build=${BUILD_DIR:-build}
san=OFF
[ "${SANITIZE:-0}" = 1 ] && san=ON
jobs=$(nproc)
cmake -S . -B "$build" -DHW_SANITIZE=$san -DHW_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs"
# The suite must leave the terminal it runs in as it found it.
tty_before=
if [ -t 0 ]; then tty_before=$(stty -g); fi
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=$?
if [ -n "$tty_before" ] && [ "$(stty -g)" != "$tty_before" ]; then
  echo "The test suite changed this terminal's settings; they are put back." >&2
  stty "$tty_before"
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"
