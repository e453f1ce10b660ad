#!/usr/bin/env bash
# Makes sure the Debian packages a task needs are installed. As root it installs
# what is missing; otherwise it prints the one line to run.
#   bash scripts/deps.sh play [PACKAGE...]   build and play the door (scripts/play.sh)
#   bash scripts/deps.sh test [PACKAGE...]   the whole test suite (scripts/test.sh)
#   bash scripts/deps.sh --list PROFILE      print the profile's packages and stop
# Packages named after the profile are wanted as well (scripts/screenshots.sh
# names its own).
set -euo pipefail
list_only=0
if [ "${1:-}" = --list ]; then
  list_only=1
  shift
fi
profile=${1:-}
shift || true
# The door and zqtool: a C++20 compiler, CMake, ncurses, the JSON reader of
# zqtool import and the league, libsodium for the league's signatures, and lld
# (the door's start-up code laid out together).
play=(g++ cmake make pkg-config libncurses-dev nlohmann-json3-dev libsodium-dev lld)
case $profile in
  play) packages=("${play[@]}") ;;
  # GoogleTest, libvterm (the caller's screen), tmux and telnet (real programs
  # end to end), man-db and dpkg-dev (the installed man pages and the package),
  # clang and its runtime libraries (libFuzzer, the sanitizers) for the fuzz targets;
  # chromium, tidy, python3-jsonschema and fonts-pc (the PC font) for the web page;
  # binkd for the league's mail between boards on loopback, faketime for its calendar;
  # clang-format for the format check.
  test)
    packages=("${play[@]}" libgtest-dev libvterm-dev tmux telnet man-db dpkg-dev
      clang libclang-rt-14-dev chromium tidy python3-jsonschema fonts-pc binkd faketime
      clang-format)
    ;;
  *)
    echo "usage: bash scripts/deps.sh [--list] play|test [PACKAGE...]" >&2
    exit 2
    ;;
esac
packages+=("$@")
if [ "$list_only" = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
missing=()
for p in "${packages[@]}"; do
  # Installed, or installed with its triggers still to run (another dpkg at work).
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -Eq 'install ok (installed|triggers-pending|triggers-awaited)' ||
    missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "These packages are missing. Run, as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
