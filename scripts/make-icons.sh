#!/usr/bin/env bash
# Renders our own drawings in scripts/dibujos/ into the program's resources: the window
# icon (several sizes in one .ico), the alarm button's bell, the cluster logo and the
# no-photo picture FLAG/00.png. The speaker and broom icons are used as SVG directly.
# Needs librsvg2-bin (rsvg-convert) and python3-pil.
set -euo pipefail

raiz="$(cd "$(dirname "$0")/.." && pwd)"
dibujos="$raiz/scripts/dibujos"
data="$raiz/resources/DATA"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The logo's lettering is IBM Plex Sans, taken from our own font folder.
cat > "$tmp/fonts.conf" <<CONF
<?xml version="1.0"?>
<fontconfig><dir>$data/fonts</dir><include ignore_missing="yes">/etc/fonts/fonts.conf</include></fontconfig>
CONF
export FONTCONFIG_FILE="$tmp/fonts.conf"

png() {  # drawing, width, height, output
    rsvg-convert -w "$2" -h "$3" "$dibujos/$1.svg" -o "$4"
}

tamanos=(16 24 32 48 64 128 256)
for t in "${tamanos[@]}"; do png icon "$t" "$t" "$tmp/icon-$t.png"; done
/usr/bin/python3 - "$tmp" "$data/icon.ico" "${tamanos[@]}" <<'PY'
import sys
from PIL import Image
tmp, salida, *tamanos = sys.argv[1:]
imagenes = [Image.open(f"{tmp}/icon-{t}.png") for t in tamanos]
imagenes[-1].save(salida, sizes=[i.size for i in imagenes], append_images=imagenes[:-1])
PY
# The desktop's icon in the hicolor sizes, for the Debian package.
for t in 16 22 24 32 48 64 128 256 512; do
    png icon "$t" "$t" "$raiz/resources/desktop/icons/$t.png"
done
cp "$dibujos/icon.svg" "$raiz/resources/desktop/icons/scalable.svg"
png notifi 48 48 "$data/notifi.png"
png orvane 168 44 "$data/orvane.png"
png sin_foto 100 100 "$raiz/resources/FLAG/00.png"
echo "icons written to $data and resources/FLAG/00.png"
