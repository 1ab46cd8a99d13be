/*
 * Starts a private D-Bus session bus and a gnome-keyring daemon on it, as child processes tied to
 * the life of a Proceso. The environment carries the state from step to step: aislar() points its
 * folders into the temporary directory, iniciar_bus() gives the bus address, and that address must
 * be in the environment before iniciar_llavero() runs. Readiness is found by asking the bus
 * through dbus-send who owns a name.
 */
#include "support/llavero/llavero.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <chrono>

namespace prueba {

// Asks the program to end and kills it only after ten seconds without an answer. The second wait
// lets the killed child be collected before its QProcess is destroyed.
Proceso::~Proceso() {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(10'000)) {
        p.kill();
        p.waitForFinished(10'000);
    }
}

QString falta(std::initializer_list<const char*> programas) {
    for (const char* programa : programas)
        if (QStandardPaths::findExecutable(QString::fromLatin1(programa)).isEmpty())
            return QString::fromLatin1(programa);
    return {};
}

void aislar(QProcessEnvironment& env, const QTemporaryDir& dir) {
    QDir(dir.path()).mkpath(QStringLiteral("home/datos"));
    QDir(dir.path()).mkpath(QStringLiteral("run"));
    // A runtime folder must be open to its owner alone, as the XDG rules for XDG_RUNTIME_DIR ask.
    QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home/datos")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
}

QString iniciar_bus(Proceso& bus, const QTemporaryDir& dir, const QProcessEnvironment& env,
                    const QString& servicios) {
    const QString conf = dir.filePath(QStringLiteral("bus.conf"));
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly)) return {};
    // Without a servicedir element the bus knows no service files, so a call to an absent name
    // fails instead of starting a program.
    const QString servicedir = servicios.isEmpty()
                                   ? QString()
                                   : QStringLiteral("<servicedir>%1</servicedir>").arg(servicios);
    f.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>%2"
                           "<auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                .arg(dir.path(), servicedir)
                .toUtf8());
    f.close();
    bus.p.setProcessEnvironment(env);
    // With --nofork the daemon stays the direct child that Proceso can stop, and its address comes
    // out on standard output.
    bus.p.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + conf, QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    QByteArray salida;
    // The address may arrive in pieces, so reading goes on up to the line end. The wait also fails
    // when the daemon exits, which leaves the result empty if nothing was printed.
    while (!salida.contains('\n') && bus.p.waitForReadyRead(ESPERA_MS))
        salida += bus.p.readAllStandardOutput();
    return QString::fromUtf8(salida).trimmed();
}

QString preguntar_bus(const QProcessEnvironment& env, const QStringList& argumentos) {
    QProcess q;
    q.setProcessEnvironment(env);
    q.start(QStringLiteral("dbus-send"),
            QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply")} + argumentos);
    q.waitForFinished(ESPERA_MS);
    return QString::fromUtf8(q.readAllStandardOutput());
}

bool nombre_en_el_bus(const QProcessEnvironment& env, const QString& nombre) {
    // When dbus-send fails or prints no reply, the text is not found and the name counts as not
    // owned.
    return preguntar_bus(env, {QStringLiteral("--dest=org.freedesktop.DBus"),
                               QStringLiteral("/org/freedesktop/DBus"),
                               QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                               QStringLiteral("string:") + nombre})
        .contains(QLatin1String("boolean true"));
}

bool iniciar_llavero(Proceso& llavero, const QProcessEnvironment& env) {
    llavero.p.setProcessEnvironment(env);
    llavero.p.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                     QStringLiteral("--components=secrets")});
    if (!llavero.p.waitForStarted(ESPERA_MS)) return false;
    // The password of the login keyring it makes, read from its input.
    llavero.p.write("prueba");
    llavero.p.waitForBytesWritten(ESPERA_MS);
    // The end of input marks the end of the password, so the channel is closed only after the
    // bytes are written.
    llavero.p.closeWriteChannel();
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ESPERA_MS);
    // Asks about every 100 ms, and gives up early if the daemon exits.
    while (llavero.p.state() == QProcess::Running && std::chrono::steady_clock::now() < limite) {
        if (nombre_en_el_bus(env, QStringLiteral("org.freedesktop.secrets"))) return true;
        QThread::msleep(100);
    }
    return false;
}

QString iniciar_bus_con_llavero(Proceso& bus, Proceso& llavero, const QTemporaryDir& dir,
                                QProcessEnvironment& env) {
    const QString direccion = iniciar_bus(bus, dir, env);
    if (direccion.isEmpty())
        return QStringLiteral("no session bus: ") +
               QString::fromLocal8Bit(bus.p.readAllStandardError());
    // The keyring finds its bus through this variable. It stays set in the caller's environment
    // even when the keyring then fails.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), direccion);
    if (!iniciar_llavero(llavero, env))
        return QStringLiteral("no keyring: ") +
               QString::fromLocal8Bit(llavero.p.readAllStandardError());
    return {};
}

}  // namespace prueba
