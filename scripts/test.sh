#!/usr/bin/env bash
# The whole test suite: installs what it needs, configures, builds, runs CTest.
#   BUILD_DIR   build folder (default: build)
#   SANITIZE=1  build with AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${BUILD_DIR:-build}
san=OFF
[ "${SANITIZE:-0}" = 1 ] && san=ON
jobs=$(nproc)
cmake -S . -B "$build" -DHW_SANITIZE=$san -DHW_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
