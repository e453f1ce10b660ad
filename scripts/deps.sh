#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are installed.
# As root it installs what is missing; otherwise it prints the one line to run.
# Packages named as arguments are wanted as well (scripts/screenshots.sh names its own).
set -euo pipefail
# clang and its runtime libraries (libFuzzer, the sanitizers) build the fuzz targets.
packages=(g++ cmake make pkg-config libgtest-dev libncurses-dev libvterm-dev tmux nlohmann-json3-dev telnet
  clang libclang-rt-14-dev man-db dpkg-dev "$@")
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
