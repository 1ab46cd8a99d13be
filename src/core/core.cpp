#include "core/core.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>

#include "core/entorno.h"

namespace core {
namespace {

std::mutex g_lock;
QString g_base;

QString carpeta_del_ejecutable() {
#ifdef Q_OS_LINUX
    QFileInfo exe(QStringLiteral("/proc/self/exe"));
    if (exe.exists()) return QFileInfo(exe.canonicalFilePath()).absolutePath();
#endif
    return QDir::currentPath();
}

}  // namespace

void iniciar(const char* argv0) {
    QString base;
    if (const QString forzada = entorno::valor("BASE_DIR"); !forzada.isEmpty()) {
        base = QDir(forzada).absolutePath();
    } else {
#ifdef Q_OS_MACOS
        if (QString(argv0).contains(QStringLiteral(".app/Contents/MacOS/"))) {
            base = QDir::homePath() + QStringLiteral("/Library/Application Support/Vazadev Dravik");
            QDir().mkpath(base + QStringLiteral("/DATABASE"));
            QDir().mkpath(base + QStringLiteral("/IMAGES"));
        }
#endif
        if (base.isEmpty()) {
            base = argv0 && *argv0 ? QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath()
                                   : carpeta_del_ejecutable();
        }
    }
    std::lock_guard lock(g_lock);
    g_base = base;
}

QString BASE_DIR() {
    std::lock_guard lock(g_lock);
    if (g_base.isEmpty()) {
        const QString forzada = entorno::valor("BASE_DIR");
        g_base = forzada.isEmpty() ? carpeta_del_ejecutable() : QDir(forzada).absolutePath();
    }
    return g_base;
}

QString resource_path(const QString& relativo) {
    // A package (AppImage, macOS bundle) that unpacks its read-only files elsewhere
    // says so through DRAVIK_RESOURCE_DIR.
    QString carpeta = qEnvironmentVariable("DRAVIK_RESOURCE_DIR");
    if (carpeta.isEmpty()) carpeta = BASE_DIR();
    return QDir(carpeta).filePath(relativo);
}

}  // namespace core
