#!/usr/bin/env bash
# Runs every fuzz_* program in the folder for a bounded time each, starting from its seed
# inputs (fuzz/<name>/semillas) and dictionary (fuzz/<name>/<name>.dict) when it has them.
# All of them run; the run fails at the end when any found a crash, a broken promise or a
# slow input.
# Usage: run-fuzzers.sh <folder of programs> [seconds per program] [seed root]
set -euo pipefail
dir=$1; seconds=${2:-30}
raiz=${3:-$(cd "$(dirname "$0")/.." && pwd)/fuzz}
shopt -s nullglob
ran=0
fallidos=()
for f in "$dir"/fuzz_*; do
  [ -x "$f" ] || continue
  nombre=$(basename "$f"); nombre=${nombre#fuzz_}
  corpus=$(mktemp -d)
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$dir/$nombre-")
  [ -f "$raiz/$nombre/$nombre.dict" ] && args+=(-dict="$raiz/$nombre/$nombre.dict")
  semillas=()
  [ -d "$raiz/$nombre/semillas" ] && semillas=("$raiz/$nombre/semillas")
  echo "fuzzing fuzz_$nombre for ${seconds}s"
  # New inputs go to the scratch corpus; the seeds stay as they are.
  if "$f" "${args[@]}" "$corpus" "${semillas[@]}" > "$corpus.log" 2>&1; then
    tail -n 3 "$corpus.log"
  else
    tail -n 40 "$corpus.log"
    echo "fuzz_$nombre failed; its input is kept as $dir/$nombre-*"
    fallidos+=("fuzz_$nombre")
  fi
  rm -rf "$corpus" "$corpus.log"
  ran=$((ran + 1))
done
if [ ${#fallidos[@]} -gt 0 ]; then
  echo "$ran fuzz targets ran; failed: ${fallidos[*]}"
  exit 1
fi
echo "$ran fuzz targets passed"
