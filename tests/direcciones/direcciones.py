#!/usr/bin/env python3
"""Every loopback address a test suite names lies in a block that tests/support/direcciones.h
gives its folder, and no two blocks of that table overlap."""
import pathlib
import re
import sys

raiz = pathlib.Path(sys.argv[1]) / "tests"
tabla = (raiz / "support/direcciones.h").read_text()
bloques = re.findall(r'\{"([^"]+)", "(127(?:\.\d+){1,2})"\}', tabla)
fallos = []


def dentro(red, de):
    return red == de or red.startswith(de + ".")


for i, (carpeta, red) in enumerate(bloques):
    for otra, de in bloques[i + 1:]:
        if dentro(red, de) or dentro(de, red):
            fallos.append(f"direcciones.h: {carpeta} {red} and {otra} {de} overlap")

# A whole address, or the start of one whose host (or last two parts) the code fills in.
literal = re.compile(r"(?<![\d.])127((?:\.\d+){1,3})(?![\d])(\.?)")
for archivo in sorted(raiz.rglob("*")):
    relativo = archivo.relative_to(raiz).as_posix()
    if not archivo.is_file() or archivo.suffix not in {".cpp", ".h", ".py", ".sh"}:
        continue
    if relativo.startswith(("support/", "direcciones/")):
        continue
    largo = max((len(c) for c, _ in bloques if relativo.startswith(c + "/")), default=0)
    suyos = [red for c, red in bloques if relativo.startswith(c + "/") and len(c) == largo]
    for n, linea in enumerate(archivo.read_text(errors="replace").splitlines(), 1):
        for m in literal.finditer(linea):
            partes = m.group(1).count(".")
            red = "127" + m.group(1)
            # "127.A.B" then a filled-in host, or a whole address, lies in a block; the start
            # "127.A." of a /16 only in that /16.
            if partes == 3:
                valido = any(dentro(red, b) for b in suyos)
            elif partes == 2 and m.group(2):
                valido = any(dentro(red, b) for b in suyos)
            elif partes == 1 and m.group(2):
                valido = red in suyos
            else:
                continue
            if not valido:
                fallos.append(f"{relativo}:{n}: {red} is not in a block of its suite")

if fallos:
    print("Loopback addresses outside their suite's blocks (tests/support/direcciones.h):")
    print("\n".join(fallos))
    sys.exit(1)
