/*
 * Answers the platform questions specific to Linux; the calls shared with macOS are in posix.cpp.
 */
#include <malloc.h>

#include <QFileInfo>
#include <QStandardPaths>

#include "core/plataforma/plataforma.h"

namespace plataforma {

Sistema actual() {
    return Sistema::linux_;
}

QString ejecutable() {
    // The link points at the running binary; canonicalFilePath resolves it and is empty if the
    // target no longer exists.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

bool en_paquete(const QString&) {
    return false;
}

QString datos_del_usuario() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/dravik");
}

QString con_fines_de_linea(const QString& texto) {
    return texto;
}

void devolver_memoria() {
    malloc_trim(0);
}

}  // namespace plataforma
