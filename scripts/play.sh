#!/usr/bin/env bash
# Plays the game locally: builds everything, makes a fresh copy of the sample
# installation in play/ with ZQ.DAT compiled from the question source, and starts
# the door there as a local (sysop) session.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DHW_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target zqtrivia zqtool >/dev/null
rm -rf play
cp -r sample play
./build/zqtool compile play/questions.txt play/ZQ.DAT
cd play
exec ../build/zqtrivia LOCAL
