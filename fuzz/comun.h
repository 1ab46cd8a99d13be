#pragma once
// What the fuzz targets share: a broken promise is a crash, and readers that take a path
// get their input through a file in a folder of this run.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Names the broken promise, so a kept input says what it breaks.
inline void exigir(bool condicion, const char* archivo = __builtin_FILE(),
                   int linea = __builtin_LINE()) {
    if (condicion) return;
    std::fprintf(stderr, "broken: %s:%d\n", archivo, linea);
    std::abort();
}

// A folder of this run, in memory where the system offers it (the targets write a file per
// input).
inline QString carpeta() {
    static QTemporaryDir dir((QFile::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm")
                                                                        : QDir::tempPath()) +
                             QStringLiteral("/dravik-fuzz-XXXXXX"));
    exigir(dir.isValid());
    return dir.path();
}

// The input written to `nombre` in the run's folder; its path.
inline QString archivo(const QString& nombre, const std::uint8_t* data, std::size_t size) {
    const QString ruta = carpeta() + QLatin1Char('/') + nombre;
    QFile f(ruta);
    exigir(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    exigir(f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    return ruta;
}

}  // namespace fuzz
