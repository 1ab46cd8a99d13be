/*
 * Runs dravik_qt as a child process whose settings, sound output and error log all hang on one
 * data folder. iniciar prepares the ALSA configuration there, builds the child's environment and
 * starts it; cerrar ends it and times the shutdown. sonido and errores only work out paths in that
 * folder, so they can also be used after the program has ended.
 */
#include "programa.h"

#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "support/alsa/configuracion_alsa.h"

namespace e2e {

Programa::Programa(QString carpeta, QMap<QString, QString> entorno, QString display)
    : carpeta_(std::move(carpeta)), entorno_(std::move(entorno)), display_(std::move(display)) {}

Programa::~Programa() {
    if (corriendo()) {
        p_.kill();
        p_.waitForFinished(5000);
    }
}

QString Programa::sonido() const {
    return alsa_prueba::Configuracion(carpeta_).salida(QStringLiteral("default"));
}

bool Programa::iniciar() {
    alsa_prueba::Configuracion alsa(carpeta_);
    if (!alsa.usar({})) return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No session bus unless the caller gives one: the credential store is reported
    // missing, nothing waits on it.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent"));
    // Order matters: the caller's variables can replace the bus address above, but not the folder,
    // display and platform set below.
    for (auto it = entorno_.cbegin(); it != entorno_.cend(); ++it) env.insert(it.key(), it.value());
    env.insert(QStringLiteral("DRAVIK_BASE_DIR"), carpeta_);
    env.insert(QStringLiteral("DRAVIK_RESOURCE_DIR"), QDir::currentPath());
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p_.setProcessEnvironment(env);
    // Files rather than pipes: a program that writes much never waits on the test.
    p_.setStandardOutputFile(QProcess::nullDevice());
    // The file is truncated at each start, so errores() shows the latest run only.
    p_.setStandardErrorFile(QDir(carpeta_).filePath(QStringLiteral("stderr.txt")));
    p_.start(QDir::current().filePath(QStringLiteral("dravik_qt")), {});
    // True means the process exists, not that its window is up.
    return p_.waitForStarted(20000);
}

bool Programa::corriendo() const {
    return p_.state() != QProcess::NotRunning;
}

qint64 Programa::cerrar(int limite_ms) {
    // Without a process processId() is 0, and kill(0, SIGTERM) would signal the test's own process
    // group.
    if (!corriendo()) return -1;
    QElapsedTimer reloj;
    reloj.start();
    ::kill(static_cast<pid_t>(p_.processId()), SIGTERM);
    // On a timeout the program is left running; the destructor kills it.
    if (!p_.waitForFinished(limite_ms)) return -1;
    return reloj.elapsed();
}

QString Programa::errores() const {
    QFile f(QDir(carpeta_).filePath(QStringLiteral("stderr.txt")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(4000))
                                       : QString();
}

}  // namespace e2e
