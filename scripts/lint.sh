#!/usr/bin/env bash
# The lint gate: clang-format over every source file, clang-tidy (.clang-tidy) over the
# program's sources with the compile commands of a build tree. clang-tidy takes about six
# minutes of two cores over the whole program, so by default it reads only the sources
# changed since the commit in scripts/lint-base, the last one a whole run passed on (or
# LINT_BASE=<commit>); LINT_FULL=1 reads them all. JOBS sets its parallel runs.
set -euo pipefail
cd "$(dirname "$0")/.."
arbol=${1:-build/debug}
jobs=${JOBS:-$(nproc)}

mapfile -t fuentes < <(git ls-files -- '*.cpp' '*.h' | grep -vE '^(resources|tests/capas/cruce)/')
echo "clang-format: ${#fuentes[@]} files"
clang-format --dry-run --Werror "${fuentes[@]}"

base=${LINT_BASE:-}
if [ -z "$base" ] && [ -z "${LINT_FULL:-}" ] && [ -f scripts/lint-base ]; then
  base=$(tr -d '[:space:]' < scripts/lint-base)
fi
if [ -n "$base" ] && ! git cat-file -e "$base^{commit}" 2>/dev/null; then
  echo "clang-tidy: $base is not in this history, reading every source"
  base=
fi
if [ -n "$base" ]; then
  # A changed header is read through the source of the same name.
  mapfile -t revisar < <(git diff --name-only --diff-filter=d "$base" -- 'src/*.cpp' 'src/*.h' |
    sed 's/\.h$/.cpp/' | sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
else
  mapfile -t revisar < <(git ls-files -- 'src/*.cpp')
fi
echo "clang-tidy: ${#revisar[@]} files, $jobs at a time"
[ ${#revisar[@]} -eq 0 ] && exit 0
run-clang-tidy -p "$arbol" -j "$jobs" -quiet "${revisar[@]/#/$PWD/}" > "$arbol/clang-tidy.log" 2>&1 || {
  sed 's/\x1b\[[0-9;]*m//g' "$arbol/clang-tidy.log" | grep -E -A3 '(error|warning): ' >&2
  exit 1
}
