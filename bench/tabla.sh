#!/usr/bin/env bash
# The registry and start-up rows of the speed table, an earlier build beside this one, each
# against its anchor in the same run: a registry miss against grep -c -F (alternating runs of
# both builds' bench_servicios), and start-up and memory against a bare Qt window
# (bench/ventana/comparar.sh with the earlier build taking its turns).
#
#   ANTES=<bin folder of the earlier build> bench/tabla.sh BIN_DIR [RUNS]
set -euo pipefail
bin=$(cd "$1" && pwd)
runs=${2:-5}
antes=${ANTES:?name the earlier build folder in ANTES}
aqui=$(cd "$(dirname "$0")" && pwd)
export DRAVIK_MAKE_REGISTRY=${DRAVIK_MAKE_REGISTRY:-$aqui/../../shared/benchdata/make-registry.py}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Registry miss: each build's program in turn; grep runs in both, so both anchors are seen.
for i in $(seq "$runs"); do
  for lado in antes ahora; do
    [ "$lado" = antes ] && b=$antes || b=$bin
    "$b/bench_servicios" --benchmark_filter='Miss' --benchmark_repetitions=3 \
      --benchmark_format=json --benchmark_out="$work/$lado.$i.json" >/dev/null 2>&1
  done
done
python3 - "$work" "$runs" > "$work/registro" <<'PY'
import json, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
t = {}
for lado in ("antes", "ahora"):
    for i in range(1, runs + 1):
        for b in json.load(open(f"{work}/{lado}.{i}.json"))["benchmarks"]:
            if b.get("run_type") != "iteration" or "error_occurred" in b: continue
            t.setdefault((lado, b["run_name"]), []).append(b["real_time"])
m = {k: statistics.median(v) for k, v in t.items()}
for lado in ("antes", "ahora"):
    mio, grep = m[(lado, "BM_DatosCallMiss")], m[(lado, "BM_GrepCountFixedMiss")]
    print(f"{lado} {mio:.1f} {grep:.1f} {mio / grep:.2f}")
PY

ANTES=$antes "$aqui/ventana/comparar.sh" "$bin" "$runs" start > "$work/ventana"
sacar() { sed -n "s/^ *$1 *\([0-9.]*\) ms.*/\1/p" "$work/ventana" | head -n1; }
vacia=$(sacar 'bare Qt window')
luego=$(sacar 'dravik_qt')
primera=$(sed -n 's/.*first start ever (no saved geometry) *\([0-9.]*\) ms.*/\1/p' "$work/ventana")
antes_luego=$(sacar 'earlier build')
antes_primera=$(sed -n 's/.*earlier build, first start ever *\([0-9.]*\) ms.*/\1/p' "$work/ventana")
mem=$(sed -n 's/.*dravik_qt [0-9.]* % of a core, \([0-9.]*\) MB resident.*/\1/p' "$work/ventana")
antes_mem=$(sed -n 's/.*earlier build .*(idle [0-9.]* % of a core, \([0-9.]*\) MB).*/\1/p' "$work/ventana")
mem_vacia=$(sed -n 's/.*bare window [0-9.]* %, \([0-9.]*\) MB.*/\1/p' "$work/ventana")

read -r _ ra ga xa < <(grep '^antes' "$work/registro")
read -r _ rn gn xn < <(grep '^ahora' "$work/registro")
r() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo "median of $runs alternating runs each (release)"
echo "| measure | earlier build | this build | anchor | target |"
echo "|---|---|---|---|---|"
echo "| registry look-up that misses, 300 k rows | $ra ms = ${xa}× grep | $rn ms = ${xn}× grep | \`grep -c -F\` $ga / $gn ms (spawn included) | ≤ 1.2× |"
echo "| first start ever (no saved geometry) to a drawn window | $antes_primera ms = $(r "$antes_primera" "$vacia")× | $primera ms = $(r "$primera" "$vacia")× | bare Qt window $vacia ms | ≤ 2× |"
echo "| later start to a drawn window | $antes_luego ms = $(r "$antes_luego" "$vacia")× | $luego ms = $(r "$luego" "$vacia")× | bare Qt window $vacia ms | ≤ 1.5× |"
echo "| memory after start | $antes_mem MB | $mem MB | bare Qt window $mem_vacia MB | ≤ 60 MB |"
