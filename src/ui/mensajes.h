#pragma once
// Operator texts of failures that the text tables have no key for (English in every
// language until they get one).
#include <QDir>
#include <QString>

namespace mensajes {

inline QString ajustes_no_guardados(const QString& archivo) {
    return QStringLiteral("The settings file could not be written: %1").arg(archivo);
}

inline QString credenciales_no_guardadas() {
    return QStringLiteral(
        "The passwords could not be stored in the system's credential store; the other "
        "settings were saved.");
}

inline QString almacen_ausente() {
    return QStringLiteral(
        "No credential store is available: passwords typed here are kept until the program "
        "closes and are not saved.");
}

inline QString registro_no_descargado(const QString& direccion, const QString& motivo) {
    return QStringLiteral("The DMR user registry could not be downloaded from %1\n%2")
        .arg(direccion, motivo);
}

// A failure of a file the operator may need to find: the file first, then what went wrong.
inline QString en_archivo(const QString& archivo, const QString& fallo) {
    return QDir::toNativeSeparators(archivo) + QStringLiteral("\n") + fallo;
}

inline QString grabacion_no_guardada(const QString& archivo) {
    return QStringLiteral("The recording could not be written: %1").arg(archivo);
}

}  // namespace mensajes
