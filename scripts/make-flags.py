#!/usr/bin/python3
"""Writes resources/FLAG/<number>.png, one flag per number of paises.py, from Debian's
iso-flags-png-320x240 package, each scaled to fit 100 x 100 pixels with its proportions
kept, and copies the package's licence beside them. FLAG/00.png, the no-photo picture,
is drawn by make-icons.sh and left alone here.

Needs python3-pil and iso-flags-png-320x240. Run: scripts/make-flags.py
"""
import pathlib
import shutil
import sys

from PIL import Image

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import paises  # noqa: E402

RAIZ = pathlib.Path(__file__).resolve().parent.parent
DESTINO = RAIZ / "resources" / "FLAG"
LICENCIA = "/usr/share/doc/iso-flags-png-320x240/copyright"
LADO = 100


def main():
    DESTINO.mkdir(parents=True, exist_ok=True)
    for viejo in DESTINO.glob("*.png"):
        if viejo.name != "00.png":
            viejo.unlink()
    for nombre, numero in paises.numeros_de_bandera().items():
        with Image.open(f"{paises.BANDERAS}/{nombre}.png") as imagen:
            imagen = imagen.convert("RGBA")
            imagen.thumbnail((LADO, LADO), Image.LANCZOS)
            # A palette of 256 colours is plenty at this size and keeps the files small.
            imagen = imagen.quantize(256, method=Image.Quantize.FASTOCTREE)
            imagen.save(DESTINO / f"{numero}.png", optimize=True)
    shutil.copyfile(LICENCIA, DESTINO / "COPYING")
    print(f"{len(paises.numeros_de_bandera())} flags in {DESTINO}")


if __name__ == "__main__":
    main()
