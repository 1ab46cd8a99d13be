#!/usr/bin/env bash
# The speed table, an earlier build beside this one, each row against its anchor in the same
# run: the ADIF export of a million contacts against the sqlite3 program writing the same
# file, the logbook tab's longest step at open and its filter keystrokes (each build's
# bench_pestana_libro once: a run takes about two minutes), a registry miss against
# grep -c -F (alternating runs of both builds' bench_servicios), and start-up and memory
# against a bare Qt window (bench/ventana/comparar.sh with the earlier build taking its turns).
#
#   ANTES=<bin folder of the earlier build> bench/tabla.sh BIN_DIR [RUNS]
set -euo pipefail
bin=$(cd "$1" && pwd)
runs=${2:-5}
antes=${ANTES:?name the earlier build folder in ANTES}
aqui=$(cd "$(dirname "$0")" && pwd)
export DRAVIK_MAKE_REGISTRY=${DRAVIK_MAKE_REGISTRY:-$aqui/../../shared/benchdata/make-registry.py}
[ -f "$DRAVIK_MAKE_REGISTRY" ] || {
  echo "no registry generator at $DRAVIK_MAKE_REGISTRY: name it in DRAVIK_MAKE_REGISTRY" >&2
  exit 2
}
for p in bench_pestana_libro bench_servicios; do
  for b in "$antes" "$bin"; do [ -x "$b/$p" ] || { echo "missing $b/$p" >&2; exit 2; }; done
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The logbook rows: both builds' programs, one after the other, on the same generated logbooks.
for lado in antes ahora; do
  [ "$lado" = antes ] && b=$antes || b=$bin
  "$b/bench_pestana_libro" --benchmark_format=json --benchmark_out="$work/libro.$lado.json" \
    >/dev/null 2>&1 || { echo "$b/bench_pestana_libro failed" >&2; exit 1; }
done
python3 - "$work" > "$work/libro" <<'PY'
import json, sys
work = sys.argv[1]
def cifras(lado):
    r = {}
    for b in json.load(open(f"{work}/libro.{lado}.json"))["benchmarks"]:
        if "error_occurred" in b: continue
        nombre, n = b["run_name"].split("/")[:2]
        r[(nombre, int(n))] = b
    return r
c = {lado: cifras(lado) for lado in ("antes", "ahora")}
def v(lado, nombre, n, campo, f="{:.0f}"):
    b = c[lado].get((nombre, n))
    if b is None or (campo not in b and campo != "real_time"): return "—"
    return f.format(b[campo])
M, K = 1000000, 100000
for lado in ("antes", "ahora"):
    print(lado, "adif", v(lado, "BM_exportar_adif", M, "real_time", "{:.0f}"),
          v(lado, "BM_exportar_adif", M, "peak_rss_growth_mb", "{:.1f}"),
          v(lado, "BM_exportar_adif", M, "max_heartbeat_gap_ms", "{:.0f}"))
    print(lado, "abrir", v(lado, "BM_abrir", K, "max_step_ms"), v(lado, "BM_abrir", M, "max_step_ms"))
    for filtro in ("indicativo", "nombre"):
        print(lado, filtro, v(lado, f"BM_tecla_{filtro}", M, "median_keystroke_ms", "{:.1f}"),
              v(lado, f"BM_tecla_{filtro}", M, "max_keystroke_ms", "{:.1f}"))
print("sqlite3", v("ahora", "BM_sqlite3_escribe_el_mismo_adif", M, "real_time", "{:.0f}"),
      v("ahora", "BM_sqlite3_escribe_el_mismo_adif", M, "peak_rss_mb", "{:.1f}"))
PY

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
fila() { grep "^$1 $2 " "$work/libro" | cut -d' ' -f3-; }
read -r ta pa la < <(fila antes adif)
read -r tn pn ln < <(fila ahora adif)
read -r _ ts ps < <(grep '^sqlite3' "$work/libro")
s() { awk -v a="$1" 'BEGIN {if (a == "—") print a; else printf "%.2f", a / 1000}'; }
echo "| ADIF export, 1 000 000 contacts: time, peak memory growth, longest heartbeat gap | $(s "$ta") s, $pa MB, $la ms | $(s "$tn") s, $pn MB, $ln ms | \`sqlite3\` CLI writing the byte-identical file: $(s "$ts") s, $ps MB peak (sampled) | time ≤ the anchor, peak ≤ 40 MB |"
read -r a1 a2 < <(fila antes abrir)
read -r n1 n2 < <(fila ahora abrir)
echo "| Logbook tab, longest interface-thread step at open, 100 k / 1 M | $a1 / $a2 ms | $n1 / $n2 ms | a heartbeat every 10 ms | ≤ 50 ms |"
for filtro in indicativo nombre; do
  read -r am aw < <(fila antes $filtro)
  read -r nm nw < <(fila ahora $filtro)
  [ $filtro = indicativo ] && campo=callsign || campo=name
  echo "| Logbook filter keystroke ($campo), 1 M: median / worst | $am / $aw ms | $nm / $nw ms | — | median ≤ 20 ms, worst ≤ 50 ms |"
done
echo "| registry look-up that misses, 300 k rows | $ra ms = ${xa}× grep | $rn ms = ${xn}× grep | \`grep -c -F\` $ga / $gn ms (spawn included) | ≤ 1.2× |"
echo "| first start ever (no saved geometry) to a drawn window | $antes_primera ms = $(r "$antes_primera" "$vacia")× | $primera ms = $(r "$primera" "$vacia")× | bare Qt window $vacia ms | ≤ 2× |"
echo "| later start to a drawn window | $antes_luego ms = $(r "$antes_luego" "$vacia")× | $luego ms = $(r "$luego" "$vacia")× | bare Qt window $vacia ms | ≤ 1.5× |"
echo "| memory after start | $antes_mem MB | $mem MB | bare Qt window $mem_vacia MB | ≤ 60 MB |"
