// The program and the credential store at start-up, as an operator starts it: on a machine
// with no session bus it leaves no bus running behind it, and with a keyring a password an
// older version left in config.ini is moved there.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <chrono>

#include "support/llavero/llavero.h"

namespace {

using namespace prueba;

QString leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void escribir(const QString& ruta, const QByteArray& texto) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto);
}

bool esperar(const std::function<bool()>& condicion, int ms = ESPERA_MS) {
    for (int t = 0; t < ms; t += 50) {
        if (condicion()) return true;
        QThread::msleep(50);
    }
    return condicion();
}

// The environment of a program of this test: a home, a data folder and a runtime folder of
// its own (no bus socket in it), no session bus address, and a mark its descendants carry.
QProcessEnvironment entorno(const QTemporaryDir& dir, const QString& marca) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    aislar(env, dir);
    QDir(dir.path()).mkpath("base");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DRAVIK_BASE_DIR", dir.filePath("base"));
    env.insert("DRAVIK_RESOURCE_DIR", QDir::currentPath());
    // Nothing on the network answers: the start needs none of it.
    for (const char* clave : {"DRAVIK_URL_MASTERS", "DRAVIK_URL_USERS", "DRAVIK_URL_MANIFIESTO",
                              "DRAVIK_URL_ORVANE", "DRAVIK_URL_RADIOID"})
        env.insert(clave, "https://127.11.0.1:1");
    env.insert("DRAVIK_MARCA_PRUEBA", marca);
    return env;
}

// Processes still running that carry the mark, as "pid command line".
QStringList con_marca(const QString& marca) {
    QStringList vivos;
    const QByteArray buscada = "DRAVIK_MARCA_PRUEBA=" + marca.toUtf8();
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numero = false;
        pid.toInt(&numero);
        if (!numero) continue;
        QFile env("/proc/" + pid + "/environ");
        if (!env.open(QIODevice::ReadOnly) || !env.readAll().split('\0').contains(buscada))
            continue;
        QFile linea("/proc/" + pid + "/cmdline");
        linea.open(QIODevice::ReadOnly);
        vivos << pid + " " + QString::fromLocal8Bit(linea.readAll().replace('\0', ' '));
    }
    return vivos;
}

// The program as an operator starts it, in the environment `env`.
void arrancar(Proceso& programa, const QProcessEnvironment& env) {
    programa.p.setProcessEnvironment(env);
    programa.p.start(QDir::current().filePath("dravik_qt"), {});
    ASSERT_TRUE(programa.p.waitForStarted(ESPERA_MS));
}

void terminar_con_sigterm(QProcess& p) {
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(ESPERA_MS));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// An X display for D-Bus's own way of starting a bus (dbus-launch keeps its address on it).
QString iniciar_pantalla(Proceso& x) {
    x.p.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    QByteArray salida;
    while (!salida.contains('\n') && x.p.waitForReadyRead(ESPERA_MS))
        salida += x.p.readAllStandardOutput();
    const QString numero = QString::fromLatin1(salida).trimmed();
    return numero.isEmpty() ? QString() : ":" + numero;
}

TEST(ArranqueAlmacen, WithoutASessionBusNoBusIsLeftRunning) {
    if (const QString programa = falta({"Xvfb", "dbus-launch"}); !programa.isEmpty())
        GTEST_SKIP() << programa.toStdString() << " is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Proceso x;
    const QString pantalla = iniciar_pantalla(x);
    ASSERT_FALSE(pantalla.isEmpty()) << x.p.readAllStandardError().toStdString();
    const QString marca = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QProcessEnvironment env = entorno(dir, marca);
    env.insert("DISPLAY", pantalla);
    // A password in clear, so that start-up wants the store.
    const QString ini = dir.filePath("base/config.ini");
    ASSERT_NO_FATAL_FAILURE(escribir(ini, "[DEFAULTS]\npassQRZ = enclaro\n"));

    Proceso programa;
    ASSERT_NO_FATAL_FAILURE(arrancar(programa, env));
    ASSERT_TRUE(esperar([&] { return QFile::exists(dir.filePath("base/DATABASE/logbook.db3")); }));
    // Time for the window's start (and any bus it would start) to be over.
    QThread::msleep(3000);
    ASSERT_NO_FATAL_FAILURE(terminar_con_sigterm(programa.p));

    QThread::msleep(500);
    const QStringList quedan = con_marca(marca);
    for (const QString& p : quedan) ::kill(p.section(' ', 0, 0).toInt(), SIGKILL);
    EXPECT_TRUE(quedan.isEmpty()) << quedan.join('\n').toStdString();
    // With no store, the only copy stays where it was.
    EXPECT_TRUE(leer(ini).contains("passQRZ = enclaro"));
}

// The item the program keeps for a credential, as the keyring lists it.
bool en_el_llavero(const QProcessEnvironment& env, const QString& clave) {
    const QString r =
        preguntar_bus(env, {"--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                            "org.freedesktop.Secret.Service.SearchItems",
                            "dict:string:string:user," + clave + ",server,Vazadev Dravik"});
    return r.contains("object path \"/org/freedesktop/secrets/collection/");
}

TEST(ArranqueAlmacen, APasswordLeftInClearIsMovedToTheStoreAtStart) {
    if (const QString programa = falta({"dbus-daemon", "dbus-send", "gnome-keyring-daemon"});
        !programa.isEmpty())
        GTEST_SKIP() << programa.toStdString() << " is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = entorno(dir, QUuid::createUuid().toString(QUuid::WithoutBraces));
    env.remove("DISPLAY");
    Proceso bus, llavero;
    const QString fallo = iniciar_bus_con_llavero(bus, llavero, dir, env);
    ASSERT_TRUE(fallo.isEmpty()) << fallo.toStdString();
    ASSERT_FALSE(en_el_llavero(env, "passQRZ"));

    const QString ini = dir.filePath("base/config.ini");
    ASSERT_NO_FATAL_FAILURE(escribir(ini, "[DEFAULTS]\nmyCall = LU1ABC\npassQRZ = enclaro\n"));
    Proceso programa;
    ASSERT_NO_FATAL_FAILURE(arrancar(programa, env));
    // Nobody opens the settings or uploads anything: start-up alone moves it.
    EXPECT_TRUE(esperar([&] { return !leer(ini).contains("passQRZ"); })) << leer(ini).toStdString();
    EXPECT_TRUE(en_el_llavero(env, "passQRZ"));
    EXPECT_FALSE(leer(ini).contains("enclaro"));
    EXPECT_TRUE(leer(ini).contains("myCall = LU1ABC"));
    ASSERT_NO_FATAL_FAILURE(terminar_con_sigterm(programa.p));
}

}  // namespace
