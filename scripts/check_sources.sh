#!/usr/bin/env bash
# The source rules the compiler cannot check, run by scripts/test.sh before it
# builds: every C and C++ file is formatted as .clang-format says, and no
# include climbs out of its folder ("../"), which would pass around the
# per-library include roots that keep the layers one way.
#   bash scripts/check_sources.sh          check
#   bash scripts/check_sources.sh --fix    format the files that drift
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Files about to be added count too: a new file is checked before its commit.
  mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.hpp' '*.c' '*.h')
else
  mapfile -t files < <(find src tools tests bench fuzz -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h')
fi
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
status=0
drift=$(clang-format --dry-run "${files[@]}" 2>&1 | grep -oE '^[^:]+\.(cpp|hpp|c|h):' | sort -u | tr -d ':' || true)
if [ -n "$drift" ]; then
  echo "These files are not formatted as .clang-format says (bash scripts/check_sources.sh --fix):" >&2
  printf '  %s\n' $drift >&2
  status=1
fi
climbing=$(grep -nE '^\s*#\s*include\s*"\.\./' -- $(printf '%s\n' "${files[@]}" | grep -E '^(src|tools)/') || true)
if [ -n "$climbing" ]; then
  echo "Includes must name their folder from the include root, never climb out with ../:" >&2
  printf '  %s\n' "$climbing" >&2
  status=1
fi
exit "$status"
