#!/usr/bin/env bash
# Runs every bench_* program in the folder.
set -euo pipefail
dir=$1
shopt -s nullglob
for b in "$dir"/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
