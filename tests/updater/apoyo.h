/*
 * Gives the updater tests their raw material and a way to see what a started program received. The
 * file helpers and zip() build the packages a test serves, with sha256() giving the digest to
 * announce for them. programa_informe() supplies a real program to put in such a package; once the
 * updater has started it, esperar_informe() waits for its report and parses it into an Informe.
 * Failures while preparing a test end the program through qFatal, while a report that never comes
 * is returned as no value.
 */
#pragma once
// Shared pieces of the updater tests: files, ZIP archives made with libzip, and the report
// of the informe_proceso program.
#include <zip.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace apoyo {

// A file that is missing or cannot be read gives the same empty result as an empty file.
inline QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void escribir(const QString& ruta, const QByteArray& datos) {
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(datos) != datos.size()) {
        qFatal("cannot write %s", qPrintable(ruta));
    }
}

// The digest comes out in lower-case hex, 64 characters; the updater refuses the same digest in
// capitals.
inline QString sha256(const QByteArray& datos) {
    return QString::fromLatin1(QCryptographicHash::hash(datos, QCryptographicHash::Sha256).toHex());
}

// The folder of the test programs, where informe_proceso is built too.
inline QString carpeta_bin() {
    // Resolves the link to the running program and drops the last part: "/a/b/test" gives "/a/b".
    return QFileInfo(QStringLiteral("/proc/self/exe"))
        .canonicalFilePath()
        .section(QLatin1Char('/'), 0, -2);
}

inline QByteArray programa_informe() {
    const QByteArray b = leer(carpeta_bin() + QStringLiteral("/informe_proceso"));
    if (b.isEmpty()) qFatal("informe_proceso is missing beside the tests");
    return b;
}

struct EntradaZip {
    QString nombre;
    QByteArray datos;
    // The type bits matter: 040755 marks a folder and 0120777 a symbolic link, whose data is its
    // target.
    unsigned modo = 0100644;  // full Unix mode: type and permission bits
};

// A ZIP archive of `entradas`; a name ending in "/" is a folder.
inline QByteArray zip(const std::vector<EntradaZip>& entradas, const QString& carpeta) {
    // A working file that is removed again before returning; `carpeta` must already exist.
    const QString ruta = carpeta + QStringLiteral("/hecho.zip");
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(ruta).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) qFatal("zip_open");
    for (const EntradaZip& e : entradas) {
        const QByteArray nombre = e.nombre.toUtf8();
        zip_int64_t i;
        if (nombre.endsWith('/')) {
            i = zip_dir_add(z, nombre.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // With 0 as last argument libzip neither copies nor frees the data, so `entradas` must
            // stay alive until zip_close() has read it.
            zip_source_t* s =
                zip_source_buffer(z, e.datos.constData(), zip_uint64_t(e.datos.size()), 0);
            i = zip_file_add(z, nombre.constData(), s, ZIP_FL_ENC_UTF_8);
        }
        // For Unix entries the mode sits in the upper 16 bits of the attributes: 0100755 is 0x81ED
        // and is stored as 0x81ED0000.
        if (i < 0 || zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX,
                                                      zip_uint32_t(e.modo) << 16) != 0) {
            qFatal("zip entry %s: %s", nombre.constData(), zip_strerror(z));
        }
    }
    // libzip writes the archive only on closing, so the file can be read back only after this.
    if (zip_close(z) != 0) qFatal("zip_close");
    const QByteArray datos = leer(ruta);
    QFile::remove(ruta);
    return datos;
}

// What informe_proceso wrote about itself.
struct Informe {
    qint64 pid = 0, sid = 0, pgid = 0;
    QString cwd;
    QMap<int, QString> fds;
    // Stays true when the report has no tty line, so a test that expects no terminal needs an
    // explicit answer.
    bool tty = true;
    QStringList args;
    QProcessEnvironment entorno{QProcessEnvironment::InheritFromParent};
};

// Waits (generously: sanitizer builds are slow) for the report at `ruta`.
inline std::optional<Informe> esperar_informe(const QString& ruta) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!QFileInfo::exists(ruta)) {
        if (std::chrono::steady_clock::now() > fin) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Informe inf;
    // Starts empty, so that contains() finds only the variables the program itself reported.
    inf.entorno = QProcessEnvironment();
    for (const QByteArray& linea : leer(ruta).split('\n')) {
        // Cuts at the first "=" only: "env=A=b=c" gives the key "env" and the value "A=b=c", which
        // is cut again below into A and "b=c". Lines without "=", such as the empty one after the
        // last line break, are skipped.
        const qsizetype igual = linea.indexOf('=');
        if (igual < 0) continue;
        const QByteArray clave = linea.left(igual);
        const QString valor = QString::fromLocal8Bit(linea.mid(igual + 1));
        if (clave == "pid")
            inf.pid = valor.toLongLong();
        else if (clave == "sid")
            inf.sid = valor.toLongLong();
        else if (clave == "pgid")
            inf.pgid = valor.toLongLong();
        else if (clave == "cwd")
            inf.cwd = valor;
        else if (clave == "tty")
            inf.tty = valor == QLatin1String("yes");
        else if (clave == "arg")
            inf.args << valor;
        else if (clave == "fd")
            inf.fds.insert(valor.section(QLatin1Char(':'), 0, 0).toInt(),
                           valor.section(QLatin1Char(':'), 1));
        else if (clave == "env")
            inf.entorno.insert(valor.section(QLatin1Char('='), 0, 0),
                               valor.section(QLatin1Char('='), 1));
    }
    return inf;
}

}  // namespace apoyo
