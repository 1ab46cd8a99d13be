#!/usr/bin/env bash
# The program beside a bare Qt window under Xvfb: start-up to a drawn window, idle CPU and
# resident memory (alternating runs, medians), then the whole program's CPU while it
# receives a continuous over from the test master with the meter, heard list and clocks live.
#
#   bench/ventana/comparar.sh BIN_DIR [RUNS] [all|start|rx]
# With ANTES=<bin folder of an earlier build>, that build's program takes its turn too (a later
# start and a first start each run).
set -euo pipefail
bin=$(cd "$1" && pwd)
runs=${2:-5}
part=${3:-all}   # all, start or rx
for p in dravik_qt ventana_vacia medir_ventana dravik-master; do
  [ -x "$bin/$p" ] || { echo "missing $bin/$p" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number itself, so two runs never take the same.
numero="$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numero" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -s "$numero" ] && break; sleep 0.05; done
display=:$(head -n1 "$numero")
[ "$display" != ":" ] || { echo "Xvfb did not start" >&2; exit 2; }
export DISPLAY=$display

# The program's data folder, its sound devices on ALSA files, nothing on the network but
# the test master on its own loopback address, and no session bus (as on a bare desktop).
base="$work/base"
mkdir -p "$base"
# The read-only resources live beside the program; the data folder takes their place.
for r in DATA FLAG ui; do [ -e "$bin/$r" ] && ln -s "$bin/$r" "$base/$r"; done
cat > "$work/alsa.conf" <<ALSA
pcm.!default { type file; slave.pcm "null"; file "$work/default.out"; infile "$work/default.in"; format "raw" }
ALSA
: > "$work/default.in"
# The system's alsa.conf without the hooks that add a desktop's plugins (PulseAudio, JACK, …).
awk 'BEGIN {n = -1} n < 0 && /^@hooks/ {n = 0} n >= 0 && !hecho {
       n += gsub(/\[/, "["); n -= gsub(/\]/, "]"); if (n == 0 && /\]/) hecho = 1; next } {print}' \
  /usr/share/alsa/alsa.conf > "$work/sistema.conf"
export ALSA_CONFIG_PATH="$work/sistema.conf:$work/alsa.conf"
export DRAVIK_BASE_DIR="$base"
for k in URL_MASTERS URL_ORVANE URL_RADIOID URL_USERS URL_QRZ URL_EQSL URL_QRZ_LOGBOOK URL_MANIFIESTO; do
  export "DRAVIK_$k=https://127.0.0.1:9"
done
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$work/run"; mkdir -p -m 700 "$XDG_RUNTIME_DIR"
master_ip=127.0.0.$(( 60 + RANDOM % 150 ))
# The developers' callsign lists their test room even without the masters' web pages.
cat > "$base/config.ini" <<INI
[DEFAULTS]
myCall = QX9ZUL
master = $master_ip

[AUTO]
chkbox_auto = 1
room = DEVTEST
INI
cp "$base/config.ini" "$work/config.ini"
# The DMR registry an operator's program has had since its first day (a small one; the
# test master's station is in it). Without it the program downloads it at every start,
# fails here and keeps a box about that open over everything measured.
mkdir -p "$base/DATABASE"
printf '%s\n' RADIO_ID,CALLSIGN,FIRST_NAME,LAST_NAME,CITY,STATE,COUNTRY \
  '7220001,LU0TST,Ana,Perez,La Plata,Buenos Aires,Argentina' > "$base/DATABASE/user.csv"

median() { sort -n | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else printf "%.1f\n", (v[NR/2]+v[NR/2+1])/2}'; }
campo() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }

if [ "$part" != rx ]; then
: > "$work/prog" ; : > "$work/primera" ; : > "$work/vacia"
# An operator's start: the window closed last time saved its geometry. The first start
# ever (no geometry saved) is measured too; it builds every tab before showing.
# Idle is measured once start-up has settled: the automatic connection is tried 10 s after
# start (here it finds no master), so the 10 s counted begin 12 s after the first frame.
quieto="--idle-ms 10000 --settle-ms 12000"
"$bin/medir_ventana" -- "$bin/dravik_qt" >/dev/null
cp "$base/config.ini" "$work/guardada.ini"
grep -q '^ventana *=' "$work/guardada.ini" || { echo "the program saved no geometry on closing" >&2; exit 1; }
for i in $(seq "$runs"); do
  # The first run of each only warms the disk cache; it is not counted.
  [ "$i" = 1 ] && { "$bin/medir_ventana" -- "$bin/ventana_vacia" >/dev/null; }
  cp "$work/guardada.ini" "$base/config.ini"
  "$bin/medir_ventana" $quieto -- "$bin/dravik_qt" | tee -a "$work/prog"
  "$bin/medir_ventana" $quieto -- "$bin/ventana_vacia" | tee -a "$work/vacia"
  cp "$work/config.ini" "$base/config.ini"
  "$bin/medir_ventana" -- "$bin/dravik_qt" | tee -a "$work/primera"
  if [ -n "${ANTES:-}" ]; then
    cp "$work/guardada.ini" "$base/config.ini"
    "$bin/medir_ventana" $quieto -- "$ANTES/dravik_qt" | tee -a "$work/antes"
    cp "$work/config.ini" "$base/config.ini"
    "$bin/medir_ventana" -- "$ANTES/dravik_qt" | tee -a "$work/antes_primera"
  fi
done

p=$(campo painted_ms < "$work/prog" | median)
v=$(campo painted_ms < "$work/vacia" | median)
echo
echo "start to a drawn window, median of $runs runs each, alternating:"
printf "  dravik_qt       %8.1f ms\n" "$p"
printf "  bare Qt window  %8.1f ms\n" "$v"
printf "  dravik_qt, first start ever (no saved geometry) %8.1f ms\n" "$(campo painted_ms < "$work/primera" | median)"
[ -n "${ANTES:-}" ] && printf "  earlier build   %8.1f ms (idle %s %% of a core, %s MB)\n" \
  "$(campo painted_ms < "$work/antes" | median)" "$(campo idle_cpu_pct < "$work/antes" | median)" \
  "$(campo rss_mb < "$work/antes" | median)"
[ -n "${ANTES:-}" ] && printf "  earlier build, first start ever %8.1f ms\n" \
  "$(campo painted_ms < "$work/antes_primera" | median)"
awk -v p="$p" -v v="$v" 'BEGIN {printf "  ratio           %8.2f\n", p / v}'
printf "idle, 10 s from 12 s after the first frame (median): dravik_qt %s %% of a core, %s MB resident; bare window %s %%, %s MB\n" \
  "$(campo idle_cpu_pct < "$work/prog" | median)" "$(campo rss_mb < "$work/prog" | median)" \
  "$(campo idle_cpu_pct < "$work/vacia" | median)" "$(campo rss_mb < "$work/vacia" | median)"

fi
[ "$part" = start ] && exit 0

# Receiving: the master plays one over longer than the whole measurement into the room,
# noise whose level swings three times a second, so the meter moves as with a voice; the
# program connects by itself (automatic connection) and plays it on ALSA.
cp "$work/config.ini" "$base/config.ini"
sox -n -r 8000 -c 1 -b 16 -e signed-integer "$work/over.wav" synth 40 pinknoise tremolo 3 90 vol 0.5
"$bin/dravik-master" --address "$master_ip" --room DEVTEST --play "$work/over.wav" --every 1 --quiet \
  --ping-ms 5000 < /dev/null > "$work/master.log" 2>&1 &
pids+=($!)
"$bin/dravik_qt" > "$work/prog.log" 2>&1 &
prog=$!
pids+=($prog)
for _ in $(seq 300); do grep -q '^playing' "$work/master.log" && break; sleep 0.1; done
grep -q '^playing' "$work/master.log" || { echo "the program never joined the test master's room" >&2; exit 1; }
sleep 3   # the over is under way, the meter and the heard list are live
tick=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$prog/stat"; }
antes=$(cpu); bytes_antes=$(stat -c %s "$work/default.out" 2>/dev/null || echo 0)
sleep 10
despues=$(cpu); bytes_despues=$(stat -c %s "$work/default.out" 2>/dev/null || echo 0)
awk -v a="$antes" -v d="$despues" -v t="$tick" -v f="$(( (bytes_despues - bytes_antes) / 320 ))" \
  'BEGIN {printf "receiving a continuous over for 10 s: %.2f %% of a core for the whole program (%d frames played)\n", (d - a) * 100 / t / 10, f}'
