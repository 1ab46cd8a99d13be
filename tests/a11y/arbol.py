#!/usr/bin/python3
"""What a screen reader reads of the program, through AT-SPI.

  arbol.py controles APP   every tab (and every page of a tab inside it) selected in turn;
                           prints one JSON object: page -> the showing interactive controls
                           and pictures
  arbol.py escuchar APP    prints one JSON line per name change of the program's objects
                           (after a line "listo"), until ended
"""
import json
import sys
import time

import pyatspi

INTERACTIVOS = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text",
    "password text", "entry", "spin button", "list", "list box", "tree", "tree table",
    "table", "page tab", "slider",
}
# Pictures: read by their names when they tell something, out of the tree when they do not.
IMAGENES = {"image", "icon"}
# Their rows are not controls of their own and may be many: not walked.
CONTENEDORES_DE_FILAS = {"list", "list box", "tree", "tree table", "table"}


def aplicacion(nombre, limite=60):
    fin = time.time() + limite
    while time.time() < fin:
        escritorio = pyatspi.Registry.getDesktop(0)
        for i in range(escritorio.childCount):
            a = escritorio.getChildAtIndex(i)
            if a is not None and nombre in (a.name or ""):
                return a
        time.sleep(0.5)
    sys.exit("no application named %s on the accessibility bus" % nombre)


def etiquetas(o):
    """The names of what labels it (labelled-by), which readers say before the control."""
    nombres = []
    try:
        for r in o.getRelationSet():
            if r.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                for k in range(r.getNTargets()):
                    t = r.getTarget(k)
                    if t is not None and t.name:
                        nombres.append(t.name)
    except Exception:
        pass
    return nombres


def mostrado(o):
    return o.getState().contains(pyatspi.STATE_SHOWING)


def recorrer(o, salida, camino="", fuera=None):
    if fuera is not None and o == fuera:
        return
    try:
        rol = o.getRoleName()
        if not mostrado(o):
            return
    except Exception:
        return
    aqui = camino + "/" + rol
    if rol in INTERACTIVOS or rol in IMAGENES:
        salida.append({"rol": rol, "nombre": o.name or "", "camino": aqui,
                       "descripcion": o.description or "", "etiquetas": etiquetas(o)})
    if rol in CONTENEDORES_DE_FILAS:
        return
    for i in range(o.childCount):
        h = o.getChildAtIndex(i)
        if h is not None:
            recorrer(h, salida, aqui, fuera)


def listas_de_pestanas(o, salida):
    try:
        if not mostrado(o):
            return
        if o.getRoleName() == "page tab list":
            salida.append(o)
    except Exception:
        return
    for i in range(o.childCount):
        h = o.getChildAtIndex(i)
        if h is not None:
            listas_de_pestanas(h, salida)


def elegir(pestana):
    acciones = pestana.queryAction()
    for i in range(acciones.nActions):
        if acciones.getName(i) in ("press", "click", "switch", "activate"):
            acciones.doAction(i)
            return True
    if acciones.nActions:
        acciones.doAction(0)
        return True
    return False


def ventana(app):
    for i in range(app.childCount):
        v = app.getChildAtIndex(i)
        if v is not None and v.getRoleName() == "frame":
            return v
    sys.exit("the program has no main window on the bus")


def controles(nombre):
    app = aplicacion(nombre)
    v = ventana(app)
    listas = []
    listas_de_pestanas(v, listas)
    if not listas:
        sys.exit("no tabs in the main window")
    principal = listas[0]
    paginas = {}
    pestanas = [principal.getChildAtIndex(i) for i in range(principal.childCount)]
    pestanas = [p for p in pestanas if p is not None and p.getRoleName() == "page tab"]
    propias = []
    recorrer(principal, propias)
    paginas[""] = propias
    for p in pestanas:
        if not p.getState().contains(pyatspi.STATE_ENABLED):
            continue
        elegir(p)
        time.sleep(1.0)
        titulo = p.name
        internas = []
        listas_de_pestanas(v, internas)
        internas = [l for l in internas if l is not principal]
        if not internas:
            controles_pagina = []
            recorrer(v, controles_pagina, fuera=principal)
            paginas[titulo] = controles_pagina
            continue
        interna = internas[0]
        hojas = [interna.getChildAtIndex(j) for j in range(interna.childCount)]
        hojas = [q for q in hojas if q is not None and q.getRoleName() == "page tab"]
        for q in hojas:
            elegir(q)
            time.sleep(0.6)
            controles_pagina = []
            recorrer(v, controles_pagina, fuera=principal)
            paginas[titulo + " / " + (q.name or "")] = controles_pagina
        elegir(hojas[0])
    elegir(pestanas[0])
    print(json.dumps(paginas, ensure_ascii=False))


def escuchar(nombre):
    aplicacion(nombre)

    def evento(e):
        try:
            app = e.host_application
            if app is None or nombre not in (app.name or ""):
                return
            print(json.dumps({"tipo": e.type, "rol": e.source.getRoleName(),
                              "nombre": e.source.name or "", "t": time.time()},
                             ensure_ascii=False), flush=True)
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(evento, "object:property-change:accessible-name")
    print("listo", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("controles", "escuchar"):
        sys.exit(__doc__)
    {"controles": controles, "escuchar": escuchar}[sys.argv[1]](sys.argv[2])
