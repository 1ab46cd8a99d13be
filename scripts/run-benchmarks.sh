#!/usr/bin/env bash
# Runs every bench_* program in the folder, then the window beside a bare Qt window.
set -euo pipefail
dir=$1
here=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for b in "$dir"/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
echo "== window"
"$here/bench/ventana/comparar.sh" "$dir"
