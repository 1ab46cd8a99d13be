#include "core/core.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <mutex>

#include "core/entorno.h"
#include "core/plataforma/plataforma.h"

namespace core {
namespace {

std::mutex g_lock;
QString g_programa;
QString g_base;

QString carpeta_real(const QString& archivo) {
    const QFileInfo f(archivo);
    const QString real = f.canonicalFilePath();
    return QFileInfo(real.isEmpty() ? f.absoluteFilePath() : real).absolutePath();
}

// argv[0] names the program as it was typed: a bare name was found through PATH.
QString desde_argv0(const char* argv0) {
    const QString nombre = argv0 ? QString::fromLocal8Bit(argv0) : QString();
    if (nombre.isEmpty()) return QDir::currentPath();
    if (!nombre.contains(QLatin1Char('/'))) {
        if (const QString hallado = QStandardPaths::findExecutable(nombre); !hallado.isEmpty()) {
            return carpeta_real(hallado);
        }
    }
    return carpeta_real(nombre);
}

QString programa_bajo_lock(const char* argv0) {
    if (g_programa.isEmpty()) g_programa = carpeta_del_programa(argv0);
    return g_programa;
}

QString elegir_base(const QString& programa) {
    if (const QString forzada = entorno::valor("BASE_DIR"); !forzada.isEmpty()) {
        return QDir(forzada).absolutePath();
    }
    return carpeta_de_datos(programa, datos_del_usuario());
}

bool se_puede_escribir(const QString& carpeta) {
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir()) return false;
    // Permission bits do not tell: root passes every check, a read-only mount passes them all.
    QTemporaryFile prueba(QDir(carpeta).filePath(QStringLiteral(".dravik-XXXXXX")));
    return prueba.open();
}

}  // namespace

QString carpeta_del_programa(const char* argv0) {
    if (const QString exe = plataforma::ejecutable(); !exe.isEmpty())
        return QFileInfo(exe).absolutePath();
    return desde_argv0(argv0);
}

bool instalado(const QString& programa) {
    if (plataforma::en_paquete(programa)) return true;
    return QFileInfo(QDir(programa).filePath(QString::fromLatin1(MARCA_INSTALADO))).isFile();
}

QString datos_del_usuario() {
    return plataforma::datos_del_usuario();
}

QString carpeta_de_datos(const QString& programa, const QString& datos_usuario) {
    if (!instalado(programa) && se_puede_escribir(programa)) return QDir(programa).absolutePath();
    const QDir base(datos_usuario);
    // A failure shows later, where a file is written, with its path.
    base.mkpath(QStringLiteral("DATABASE"));
    base.mkpath(QStringLiteral("IMAGES"));
    return base.absolutePath();
}

void iniciar(const char* argv0) {
    std::lock_guard lock(g_lock);
    g_base = elegir_base(programa_bajo_lock(argv0));
}

QString BASE_DIR() {
    std::lock_guard lock(g_lock);
    if (g_base.isEmpty()) g_base = elegir_base(programa_bajo_lock(nullptr));
    return g_base;
}

QString resource_path(const QString& relativo) {
    // A package (AppImage, macOS bundle) that unpacks its read-only files elsewhere
    // says so through DRAVIK_RESOURCE_DIR.
    QString carpeta = qEnvironmentVariable("DRAVIK_RESOURCE_DIR");
    if (carpeta.isEmpty()) {
        std::lock_guard lock(g_lock);
        carpeta = programa_bajo_lock(nullptr);
    }
    return QDir(carpeta).filePath(relativo);
}

}  // namespace core
