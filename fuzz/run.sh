#!/bin/sh
# Builds the fuzz targets with clang and runs each for a number of seconds
# (default 30), several at once. Inputs that grow coverage go to
# <build>/corpus/<target>/ (the seeds under fuzz/corpus/ stay as checked in);
# a crash is saved under <build>/findings/<target>/ and listed at the end, and
# the script then exits with status 1.
#
#   fuzz/run.sh [seconds] [target...]      e.g. fuzz/run.sh 60 console drop_door_sys
#   HW_FUZZ_BUILD=dir  HW_FUZZ_PARALLEL=n (default 4)
#   HW_FUZZ_ROUNDTRIP=1  drop files must also read back and rewrite unchanged
#
# Every saved finding under fuzz/findings/<target>/ is replayed first: a fault
# once fixed must stay fixed (one by hand: build-fuzz/fuzz/fuzz_<target> FILE).
#
# The targets' scratch files go to /dev/shm when there is one: the door syncs
# every rewrite to disk, which on tmpfs costs nothing and runs the drop-file
# targets several times faster.
set -eu
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=${HW_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-30}
[ $# -gt 0 ] && shift
parallel=${HW_FUZZ_PARALLEL:-4}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DHW_FUZZ=ON -DHW_TESTS=OFF >/dev/null
if [ $# -gt 0 ]; then
  targets="$*"
else
  targets=$(cd "$root/fuzz/corpus" && ls)
fi
names=""
for t in $targets; do names="$names fuzz_$t"; done
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" --target $names >/dev/null

run_one() {
  t=$1
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  rm -f "$build/findings/$t.failed"
  : >"$build/findings/$t.log"
  for f in "$root/fuzz/findings/$t"/*; do
    [ -f "$f" ] || continue
    if ! "$build/fuzz/fuzz_$t" -timeout=20 "$f" >>"$build/findings/$t.log" 2>&1; then
      echo "$t: saved finding $(basename "$f") fails again, see $build/findings/$t.log"
      : >"$build/findings/$t.failed"
      return
    fi
  done
  # -timeout: an input that hangs is a finding, never a run that does not end.
  if "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$t/" "$build/corpus/$t" "$root/fuzz/corpus/$t" \
      >"$build/findings/$t.log" 2>&1; then
    echo "$t: clean, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/findings/$t.log" |
      grep -o '[0-9]*$') runs"
  else
    echo "$t: FINDING, see $build/findings/$t.log"
    : >"$build/findings/$t.failed"
  fi
}

running=0
for t in $targets; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait
    running=0
  fi
done
wait
find "$build/findings" -type f ! -name "*.log" ! -name "*.failed" 2>/dev/null || true
# A finding in this run fails it (for .ci/run).
for t in $targets; do
  if [ -e "$build/findings/$t.failed" ]; then exit 1; fi
done
