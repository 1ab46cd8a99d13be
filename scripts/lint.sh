#!/usr/bin/env bash
# The lint gate: clang-format over every source file, clang-tidy (.clang-tidy) over the
# program's sources with the compile commands of a build tree. LINT_BASE=<commit> limits
# clang-tidy to the sources changed since that commit; JOBS sets its parallel runs.
set -euo pipefail
cd "$(dirname "$0")/.."
arbol=${1:-build/debug}
jobs=${JOBS:-$(nproc)}

mapfile -t fuentes < <(git ls-files -- '*.cpp' '*.h' | grep -vE '^(resources|tests/capas/cruce)/')
echo "clang-format: ${#fuentes[@]} files"
clang-format --dry-run --Werror "${fuentes[@]}"

if [ -n "${LINT_BASE:-}" ]; then
  mapfile -t revisar < <(git diff --name-only --diff-filter=d "$LINT_BASE" -- 'src/*.cpp')
else
  mapfile -t revisar < <(git ls-files -- 'src/*.cpp')
fi
echo "clang-tidy: ${#revisar[@]} files, $jobs at a time"
[ ${#revisar[@]} -eq 0 ] && exit 0
run-clang-tidy -p "$arbol" -j "$jobs" -quiet "${revisar[@]/#/$PWD/}" > "$arbol/clang-tidy.log" 2>&1 || {
  sed 's/\x1b\[[0-9;]*m//g' "$arbol/clang-tidy.log" | grep -E -A3 '(error|warning): ' >&2
  exit 1
}
