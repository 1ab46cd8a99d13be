// The platform's credential store, for real: a private session bus with its own
// gnome-keyring, and a bus address where nothing answers. The store code runs in a child
// run of this program (a disabled test that the parent starts), because the session bus
// connection is shared by the whole process and ends it when that bus goes away.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <thread>

#include "core/ayudas.h"
#include "core/config.h"
#include "core/credenciales.h"
#include "support/llavero/llavero.h"

namespace {

using namespace prueba;

// Runs one disabled test of this program in a child with the given environment.
void ejecutar_hijo(const char* prueba, const QProcessEnvironment& env) {
    QProcess hijo;
    hijo.setProcessEnvironment(env);
    hijo.setProcessChannelMode(QProcess::MergedChannels);
    hijo.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
               {QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=") + QString::fromLatin1(prueba)});
    ASSERT_TRUE(hijo.waitForFinished(4 * ESPERA_MS)) << "the child did not end";
    const QString salida = QString::fromLocal8Bit(hijo.readAll());
    EXPECT_EQ(hijo.exitStatus(), QProcess::NormalExit) << salida.toStdString();
    EXPECT_EQ(hijo.exitCode(), 0) << salida.toStdString();
    EXPECT_TRUE(salida.contains("[  PASSED  ] 1 test")) << salida.toStdString();
}

// The environment of a child: its own home, so nothing it does reaches the user's.
QProcessEnvironment entorno_aislado(const QTemporaryDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    aislar(env, dir);
    env.remove("DISPLAY");
    env.insert("DRAVIK_PRUEBA_HIJO", "1");
    return env;
}

// The children need an application of their own, as the program has.
std::unique_ptr<QCoreApplication> aplicacion() {
    static int argc = 1;
    static char nombre[] = "test_core";
    static char* argv[] = {nombre, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

}  // namespace

TEST(CredencialesDelSistema, RoundTripThroughARealKeyring) {
    if (const QString programa = falta({"dbus-daemon", "dbus-send", "gnome-keyring-daemon"});
        !programa.isEmpty())
        GTEST_SKIP() << programa.toStdString() << " is not installed";
    QTemporaryDir dir;
    QProcessEnvironment env = entorno_aislado(dir);
    Proceso bus, llavero;
    const QString fallo = iniciar_bus_con_llavero(bus, llavero, dir, env);
    ASSERT_TRUE(fallo.isEmpty()) << fallo.toStdString();

    ejecutar_hijo("CredencialesHijo.DISABLED_AlmacenReal", env);
}

TEST(CredencialesDelSistema, WithoutABusTheyStayInMemory) {
    QTemporaryDir dir;
    QProcessEnvironment env = entorno_aislado(dir);
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("nadie"));
    ejecutar_hijo("CredencialesHijo.DISABLED_SinAlmacen", env);
}

// A bus that takes the connection and never answers: the store gives up after its time-out
// and is taken as missing, and the program goes on.
TEST(CredencialesDelSistema, ABusThatNeverAnswersHangsNothing) {
    QTemporaryDir dir;
    const QByteArray ruta = QFile::encodeName(dir.filePath("bus"));
    sockaddr_un dir_bus{};
    dir_bus.sun_family = AF_UNIX;
    ASSERT_LT(size_t(ruta.size()), sizeof(dir_bus.sun_path));
    memcpy(dir_bus.sun_path, ruta.constData(), ruta.size());
    struct Socket {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ~Socket() { close(fd); }
    } mudo;
    ASSERT_GE(mudo.fd, 0);
    ASSERT_EQ(bind(mudo.fd, reinterpret_cast<const sockaddr*>(&dir_bus), sizeof dir_bus), 0);
    ASSERT_EQ(listen(mudo.fd, 16), 0);  // connections wait, unanswered
    QProcessEnvironment env = entorno_aislado(dir);
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("bus"));
    ejecutar_hijo("CredencialesHijo.DISABLED_SinAlmacen", env);
}

TEST(CredencialesHijo, DISABLED_AlmacenReal) {
    ASSERT_EQ(qgetenv("DRAVIK_PRUEBA_HIJO"), "1") << "started by RoundTripThroughARealKeyring";
    auto app = aplicacion();
    QTemporaryDir dir;
    const QString ruta = dir.filePath("config.ini");
    escribir_archivo(ruta, "[DEFAULTS]\npassQRZ = clave%1 ñ ;x\nmyCall = LU1ABC\n");
    {
        Config cfg(ruta);
        EXPECT_TRUE(cfg.almacen_disponible());
        EXPECT_EQ(cfg.get(&Ajustes::pass_qrz), "clave%1 ñ");
        EXPECT_EQ(cfg.get(&Ajustes::pass_eqsl), "");
        EXPECT_EQ(leer_archivo(ruta), "[DEFAULTS]\nmyCall = LU1ABC\n\n");

        cfg.set(&Ajustes::pass_eqsl, QStringLiteral("eqsl-pass"));
        cfg.set(&Ajustes::apikey_qrz, QStringLiteral("ABCD-1234"));
        ASSERT_TRUE(cfg.guardar());
        // From a worker, as the program asks it.
        bool guardadas = false;
        std::thread([&] { guardadas = cfg.guardar_credenciales(); }).join();
        EXPECT_TRUE(guardadas);
        const QString t = leer_archivo(ruta);
        for (const char* s : {"passeQSL", "passQRZ", "apikey_QRZ", "eqsl-pass", "ABCD", "clave"}) {
            EXPECT_FALSE(t.contains(s)) << s;
        }
    }
    auto almacen = credenciales_del_sistema();
    EXPECT_EQ(almacen->leer("passQRZ"), "clave%1 ñ");
    EXPECT_EQ(almacen->leer("passeQSL"), "eqsl-pass");
    EXPECT_EQ(almacen->leer("apikey_QRZ"), "ABCD-1234");
    EXPECT_EQ(almacen->leer("no_such_key"), std::nullopt);
    EXPECT_TRUE(almacen->disponible());  // a missing entry is no failure of the store

    const Ajustes a = Config(ruta).valores();
    EXPECT_EQ(a.pass_qrz, "clave%1 ñ");
    EXPECT_EQ(a.pass_eqsl, "eqsl-pass");
    EXPECT_EQ(a.apikey_qrz, "ABCD-1234");
    EXPECT_EQ(a.my_call, "LU1ABC");
}

TEST(CredencialesHijo, DISABLED_SinAlmacen) {
    ASSERT_EQ(qgetenv("DRAVIK_PRUEBA_HIJO"), "1") << "started by WithoutABusTheyStayInMemory";
    QTemporaryDir dir;
    const QString ruta = dir.filePath("config.ini");
    const QString antes = "[DEFAULTS]\npassQRZ = enclaro\n";
    escribir_archivo(ruta, antes);

    // With no application there is no loop to carry the store's answers: no store, at once.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    {
        auto almacen = credenciales_del_sistema();
        EXPECT_FALSE(almacen->disponible());
        EXPECT_EQ(almacen->leer("passQRZ"), std::nullopt);
        EXPECT_FALSE(almacen->escribir("passQRZ", "x"));
        Config cfg(ruta);
        EXPECT_FALSE(cfg.almacen_disponible());
        EXPECT_EQ(cfg.get(&Ajustes::pass_qrz), "enclaro");
        EXPECT_EQ(leer_archivo(ruta), antes);
    }

    auto app = aplicacion();
    Config cfg(ruta);
    EXPECT_FALSE(cfg.almacen_disponible());
    EXPECT_EQ(cfg.get(&Ajustes::pass_qrz), "enclaro");
    EXPECT_EQ(leer_archivo(ruta), antes);  // the only copy stays where it is

    cfg.set(&Ajustes::pass_qrz, QStringLiteral("nueva"));
    cfg.set(&Ajustes::apikey_qrz, QStringLiteral("ABCD-1234"));
    ASSERT_TRUE(cfg.guardar());
    EXPECT_TRUE(cfg.guardar_credenciales());
    EXPECT_EQ(cfg.get(&Ajustes::pass_qrz), "nueva");
    EXPECT_EQ(cfg.get(&Ajustes::apikey_qrz), "ABCD-1234");
    const QString t = leer_archivo(ruta);
    EXPECT_FALSE(t.contains("nueva"));
    EXPECT_FALSE(t.contains("apikey_QRZ"));
    EXPECT_TRUE(t.contains("passQRZ = enclaro\n"));
}
