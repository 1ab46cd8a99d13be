#!/usr/bin/env bash
# Runs every fuzz_* program in the folder for a bounded time each; fails on a crash.
set -euo pipefail
dir=$1; seconds=${2:-30}
shopt -s nullglob
ran=0
for f in "$dir"/fuzz_*; do
  [ -x "$f" ] || continue
  corpus=$(mktemp -d)
  echo "fuzzing $(basename "$f") for ${seconds}s"
  "$f" -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>&1 | tail -n 3
  rm -rf "$corpus"
  ran=$((ran + 1))
done
echo "$ran fuzz targets passed"
