/*
 * Prepares the environment of a program that outlives this one and passes its start on to the
 * platform layer.
 */
#include "core/updater/proceso.h"

#include "core/plataforma/plataforma.h"

namespace updater {

QProcessEnvironment entorno_para_hijo(const QProcessEnvironment& inicial) {
    QProcessEnvironment e = inicial;
    const QString guardado = QStringLiteral("LD_LIBRARY_PATH_ORIG");
    // Presence decides, not content: an empty saved value gives the child an empty
    // LD_LIBRARY_PATH, while no saved value removes the variable.
    if (e.contains(guardado)) {
        e.insert(QStringLiteral("LD_LIBRARY_PATH"), e.value(guardado));
        e.remove(guardado);
    } else {
        e.remove(QStringLiteral("LD_LIBRARY_PATH"));
    }
    for (const char* v : {"APPDIR", "APPIMAGE", "ARGV0", "OWD", "DRAVIK_RESOURCE_DIR"}) {
        e.remove(QString::fromLatin1(v));
    }
    return e;
}

bool iniciar_separado(const Orden& orden, const QString& carpeta,
                      const QProcessEnvironment& entorno) {
    return plataforma::iniciar_separado(orden.programa, orden.argumentos, carpeta, entorno);
}

}  // namespace updater
