/*
 * Looks up prefixed environment variables; one set to an empty text counts as unset for the
 * default.
 */
#include "core/entorno.h"

#include <QByteArray>

namespace entorno {

QString valor(const char* clave) {
    return qEnvironmentVariable((QByteArray("DRAVIK_") + clave).constData());
}

QString o(const char* clave, const QString& defecto) {
    const QString v = valor(clave);
    return v.isEmpty() ? defecto : v;
}

}  // namespace entorno
