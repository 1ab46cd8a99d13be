#include <QDir>

#include "core/plataforma/plataforma.h"

namespace plataforma {

Sistema actual() {
    return Sistema::macos;
}

QString ejecutable() {
    return {};
}

bool en_paquete(const QString& carpeta) {
    return carpeta.contains(QStringLiteral(".app/Contents/MacOS"));
}

QString datos_del_usuario() {
    return QDir::homePath() + QStringLiteral("/Library/Application Support/Vazadev Dravik");
}

QString con_fines_de_linea(const QString& texto) {
    return texto;
}

// Nothing to do: this system's allocator is left to itself.
void devolver_memoria() {}

}  // namespace plataforma
