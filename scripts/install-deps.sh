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
  # (Debian 12's pipewire-alsa conflicts with pulseaudio, so the PipeWire plugin cannot be
  # installed beside it.)
  pulseaudio pulseaudio-utils libasound2-plugins
  # what a screen reader reads: the AT-SPI bus and its Python bindings
  at-spi2-core python3-pyatspi
  # the Debian package and its checks (make package, tests/package)
  dpkg-dev lintian appstream desktop-file-utils file x11-utils
  # resource generation only (scripts/make-*): flags, country file, image tools
  iso-flags-png-320x240 hamradio-files python3-pil librsvg2-bin
  # benchmarks: the window's first paint seen from the X server
  libxcb-damage0-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root:  sudo $0" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
stamp=/var/lib/apt/periodic/update-success-stamp
if [ ! -d /var/lib/apt/lists ] || [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v lock)" ] \
   || ! apt-get install -y --no-install-recommends "${missing[@]}"; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
: "$stamp"
