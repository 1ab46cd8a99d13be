#!/usr/bin/python3
"""Fetches IBM Plex Sans and IBM Plex Mono from the npm registry and writes them as
TrueType files into resources/DATA/fonts, with their licence.

The npm packages ship the fonts as WOFF 1.0, a container that holds the original
TrueType tables compressed one by one; unpacking them gives back the TrueType font.

Needs npm. Run from anywhere: scripts/make-fonts.py
"""
import io
import pathlib
import struct
import subprocess
import sys
import tarfile
import tempfile
import zlib

RAIZ = pathlib.Path(__file__).resolve().parent.parent
DESTINO = RAIZ / "resources" / "DATA" / "fonts"

PAQUETES = {
    "@ibm/plex-sans@1.1.0": ("IBMPlexSans", ["Regular", "Medium", "SemiBold", "Bold"]),
    "@ibm/plex-mono@2.5.0": ("IBMPlexMono", ["Regular", "Medium", "SemiBold", "Bold"]),
}


def suma(datos: bytes) -> int:
    datos += b"\0" * (-len(datos) % 4)
    return sum(struct.unpack(f">{len(datos) // 4}L", datos)) & 0xFFFFFFFF


def woff_a_ttf(woff: bytes) -> bytes:
    (firma, sabor, _largo, n_tablas, _r, _total, *_resto) = struct.unpack(">4sLLHHLHHLLLLL", woff[:44])
    if firma != b"wOFF" or sabor != 0x00010000:
        raise ValueError("not a TrueType WOFF 1.0 file")
    tablas = []
    for i in range(n_tablas):
        etiqueta, desde, comprimido, original, verificacion = struct.unpack(
            ">4sLLLL", woff[44 + 20 * i : 64 + 20 * i])
        datos = woff[desde : desde + comprimido]
        if comprimido < original:
            datos = zlib.decompress(datos)
        if len(datos) != original:
            raise ValueError(f"table {etiqueta!r} has the wrong length")
        tablas.append((etiqueta, verificacion, datos))

    potencia = 1
    while potencia * 2 <= n_tablas:
        potencia *= 2
    rango = potencia * 16
    cabecera = struct.pack(">LHHHH", sabor, n_tablas, rango, potencia.bit_length() - 1,
                           n_tablas * 16 - rango)
    directorio, cuerpo = b"", b""
    desde = 12 + 16 * n_tablas
    posicion_head = None
    for etiqueta, verificacion, datos in tablas:
        if etiqueta == b"head":
            posicion_head = desde + len(cuerpo)
        directorio += struct.pack(">4sLLL", etiqueta, verificacion, desde + len(cuerpo), len(datos))
        cuerpo += datos + b"\0" * (-len(datos) % 4)
    fuente = bytearray(cabecera + directorio + cuerpo)
    if posicion_head is not None:
        # The whole-font checksum changes with the new layout.
        fuente[posicion_head + 8 : posicion_head + 12] = b"\0\0\0\0"
        ajuste = (0xB1B0AFBA - suma(bytes(fuente))) & 0xFFFFFFFF
        fuente[posicion_head + 8 : posicion_head + 12] = struct.pack(">L", ajuste)
    return bytes(fuente)


def main() -> int:
    DESTINO.mkdir(parents=True, exist_ok=True)
    licencia = None
    with tempfile.TemporaryDirectory() as tmp:
        for paquete, (familia, pesos) in PAQUETES.items():
            salida = subprocess.run(["npm", "pack", "--silent", paquete], cwd=tmp, check=True,
                                    capture_output=True, text=True).stdout.split()
            with tarfile.open(pathlib.Path(tmp) / salida[-1]) as tar:
                for peso in pesos:
                    miembro = f"package/fonts/complete/woff/{familia}-{peso}.woff"
                    ttf = woff_a_ttf(tar.extractfile(miembro).read())
                    (DESTINO / f"{familia}-{peso}.ttf").write_bytes(ttf)
                    print(f"{familia}-{peso}.ttf  {len(ttf)} bytes")
                licencia = tar.extractfile("package/LICENSE.txt").read()
    (DESTINO / "OFL.txt").write_bytes(licencia)
    return 0


if __name__ == "__main__":
    sys.exit(main())
