#!/usr/bin/env bash
# Installs every build, test and run dependency from Debian's packages. Idempotent.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache git
  clang libclang-rt-14-dev libfuzzer-14-dev clang-format clang-tidy
  # libraries
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-translations-l10n qt6-qpa-plugins
  portaudio19-dev libsndfile1-dev libsqlite3-dev libcurl4-openssl-dev
  libgumbo-dev libstb-dev libserialport-dev qtkeychain-qt6-dev libzip-dev libssl-dev
  libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # run and test
  sqlite3 openssl ca-certificates xvfb xauth dbus dbus-x11 gnome-keyring
  # the simulated network and its journeys: spoken overs, keys typed into the window
  espeak-ng xdotool
  libasound2 alsa-utils sox python3 procps
  # sound played at the system clock: a private PulseAudio daemon with null sinks, and the
  # ALSA plugin that desktops route ALSA's default device through
  pulseaudio pulseaudio-utils libasound2-plugins
  # the same through a private PipeWire daemon, its session manager (which links streams to
  # sinks) and pw-record; its ALSA plugin is unpacked below
  pipewire pipewire-bin wireplumber
  # what a screen reader reads: the AT-SPI bus and its Python bindings
  at-spi2-core python3-pyatspi
  # the Debian package and its checks (make package, tests/package)
  dpkg-dev lintian appstream desktop-file-utils file x11-utils
  # resource generation only (scripts/make-*): flags, country file, image tools
  iso-flags-png-320x240 hamradio-files python3-pil librsvg2-bin
  # benchmarks: the window's first paint seen from the X server
  libxcb-damage0-dev
)

# PipeWire's ALSA plugin for tests/support/pipewire. Debian 12's pipewire-alsa declares a
# conflict with pulseaudio, which the suite needs, so the package is unpacked here instead of
# installed: nothing outside a test's own ALSA configuration names this folder. The plugin is
# built against one libpipewire, so its version is the installed pipewire's.
PIPEWIRE_ALSA=/usr/local/lib/dravik-tests/pipewire-alsa

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

plugin_ready() {
  installed pipewire &&
    [ "$(cat "$PIPEWIRE_ALSA/VERSION" 2>/dev/null)" = "$(dpkg-query -W -f='${Version}' pipewire)" ] &&
    [ -n "$(find "$PIPEWIRE_ALSA" -name libasound_module_pcm_pipewire.so 2>/dev/null)" ]
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! installed "$p"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ] && plugin_ready; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  [ ${#missing[@]} -eq 0 ] || echo "Missing packages: ${missing[*]}" >&2
  plugin_ready || echo "Missing: PipeWire's ALSA plugin in $PIPEWIRE_ALSA" >&2
  echo "Run as root:  sudo $0" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
stamp=/var/lib/apt/periodic/update-success-stamp
if [ ${#missing[@]} -gt 0 ]; then
  # Sound servers this run installs, each with the user units its package enables.
  declare -A units=(
    [pulseaudio]="pulseaudio.socket pulseaudio.service"
    [pipewire]="pipewire.socket pipewire.service"
    [wireplumber]="wireplumber.service"
  )
  new_servers=()
  for p in "${!units[@]}"; do installed "$p" || new_servers+=("$p"); done
  if [ ! -d /var/lib/apt/lists ] || [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v lock)" ] \
     || ! apt-get install -y --no-install-recommends "${missing[@]}"; then
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  # Their packages enable them for every user's session: on a desktop with another sound
  # server they would start at the next login and fight it for its socket and devices. The
  # tests start their own daemons, so that is undone, only for what this run installed.
  for p in "${new_servers[@]}"; do
    for u in ${units[$p]}; do
      if ! systemctl --global disable "$u" >/dev/null 2>&1 &&
         ! find /etc/systemd/user -name "$u" -type l -delete 2>/dev/null; then
        echo "warning: $u may still start in users' sessions:" \
          "systemctl --global disable $u" >&2
      fi
    done
  done
fi
: "$stamp"

if ! plugin_ready; then
  version=$(dpkg-query -W -f='${Version}' pipewire)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  chmod 755 "$work"
  ! id _apt >/dev/null 2>&1 || chown _apt "$work"
  if ! (cd "$work" && apt-get download -qq "pipewire-alsa=$version"); then
    apt-get update
    (cd "$work" && apt-get download -qq "pipewire-alsa=$version")
  fi
  dpkg-deb -x "$work"/pipewire-alsa_*.deb "$work/plugin"
  echo "$version" >"$work/plugin/VERSION"
  rm -rf "$PIPEWIRE_ALSA"
  mkdir -p "$(dirname "$PIPEWIRE_ALSA")"
  mv "$work/plugin" "$PIPEWIRE_ALSA"
fi
