#!/usr/bin/python3
"""Builds resources/DATA/prefix.json, the callsign prefix table, from the AD1C country
file shipped by Debian's hamradio-files package.

The program looks a callsign up by its first 4, then 3, then 2 characters and takes the
first entry found. The country file instead matches the longest listed prefix of any
length. This script writes the 2- to 4-character entries that make the first rule give
the second rule's answer: every listed prefix of 2 to 4 characters whose entity differs
from what the shorter entries already give, and each one-character prefix (K, W, G,
F ...) spread over its 36 two-character forms. Prefixes longer than four
characters and single callsigns of the file are left out.

Run: scripts/make-prefix.py [path/to/cty.dat]
"""
import json
import pathlib
import re
import string
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import paises  # noqa: E402

RAIZ = pathlib.Path(__file__).resolve().parent.parent
CTY = "/usr/share/hamradio-files/cty.dat"
SALIDA = RAIZ / "resources" / "DATA" / "prefix.json"
SIGNOS = string.ascii_uppercase + string.digits

ENTIDAD = re.compile(
    r"^(\S.*?):\s*\d+:\s*\d+:\s*\w+:\s*[-\d.]+:\s*[-\d.]+:\s*[-\d.]+:\s*(\S+):\s*\n(.*?);",
    re.S | re.M)
# Zone, position and continent overrides that may follow a prefix.
AJUSTES = re.compile(r"\(\d+\)|\[\d+\]|<[^>]*>|\{[^}]*\}|~[^~]*~")


def leer_cty(ruta):
    """Prefix -> (entity's primary prefix, entity name) and the list of entities."""
    prefijos, entidades = {}, []
    texto = pathlib.Path(ruta).read_text(encoding="latin-1")
    for nombre, primario, cuerpo in ENTIDAD.findall(texto):
        entidades.append((primario, nombre))
        for elemento in cuerpo.replace("\n", "").split(","):
            elemento = elemento.strip()
            if not elemento or elemento.startswith("="):
                continue
            prefijo = AJUSTES.sub("", elemento)
            if prefijo in prefijos:
                sys.exit(f"prefix {prefijo} listed twice")
            prefijos[prefijo] = (primario, nombre)
    return prefijos, entidades


def construir(prefijos, entidades):
    numeros = paises.numeros_de_bandera()
    faltan = [p for p, _ in entidades if p not in paises.ISO]
    if faltan:
        sys.exit(f"entities without a flag decision in paises.py: {faltan}")

    # Only prefixes of entities that show a flag, up to four characters.
    validos = {p: (numeros[paises.ISO[e]], nombre) for p, (e, nombre) in prefijos.items()
               if paises.ISO[e] and len(p) <= 4 and all(c in SIGNOS for c in p)}

    def ideal(texto):
        """(flag, entity) of the longest listed prefix of the text, as the country file does."""
        for largo in range(min(4, len(texto)), 0, -1):
            if texto[:largo] in validos:
                return validos[texto[:largo]]
        return None

    tabla = {}

    def buscar(texto):
        """What the program finds with the table as it stands."""
        for largo in (4, 3, 2):
            if texto[:largo] in tabla:
                return tabla[texto[:largo]]
        return None

    candidatos = set(validos)
    for p in validos:
        if len(p) == 1:
            candidatos.update(p + c for c in SIGNOS)
    for largo in (2, 3, 4):
        for clave in sorted(c for c in candidatos if len(c) == largo):
            valor = ideal(clave)
            if valor is not None and buscar(clave) != valor:
                tabla[clave] = valor

    # Every callsign start of the country file, and one character longer, must find the
    # country file's entity.
    for p in candidatos:
        for muestra in [p] + [p + c for c in SIGNOS]:
            esperado, obtenido = ideal(muestra[:4]), buscar(muestra)
            if len(muestra) >= 2 and esperado != obtenido:
                sys.exit(f"{muestra}: table gives {obtenido}, country file {esperado}")
    return tabla


def main():
    prefijos, entidades = leer_cty(sys.argv[1] if len(sys.argv) > 1 else CTY)
    tabla = construir(prefijos, entidades)
    lineas = [f"{json.dumps(clave)}: {json.dumps({'flag_no': numero, 'pais': nombre})}"
              for clave, (numero, nombre) in sorted(tabla.items())]
    SALIDA.parent.mkdir(parents=True, exist_ok=True)
    SALIDA.write_text("{\n" + ",\n".join(lineas) + "\n}\n", encoding="utf-8")
    banderas = len({numero for numero, _ in tabla.values()})
    print(f"{SALIDA}: {len(lineas)} prefixes, {banderas} flags")


if __name__ == "__main__":
    main()
