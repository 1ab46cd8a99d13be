// dravik-link as an operator runs it: a process with a config.ini, against the test master.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <thread>

#include "core/dravik/datagramas.h"
#include "dravik/banco.h"
#include "support/alsa/configuracion_alsa.h"

namespace {

using namespace banco;

// A file that cannot be opened reads as empty text, so polling may start before the child has
// created its output.
QString leer(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Rereads the whole file every 50 ms until the text appears. It measures on the steady clock, so a
// change of the system time neither shortens nor extends the wait. False means only that the limit
// passed.
bool esperar_texto(const QString& path, const QString& texto, std::chrono::milliseconds limite) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fin) {
        if (leer(path).contains(texto)) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// dravik-link started on a config.ini of `texto`, its console going to a file.
struct Enlace {
    // Members are initialised before this body runs, so the paths already exist here. The file
    // must be closed before the start, or the child could read a settings file whose last bytes
    // are still buffered.
    explicit Enlace(const QByteArray& texto,
                    std::optional<QProcessEnvironment> entorno = std::nullopt) {
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly)) f.write(texto);
        f.close();
        // Output goes to a file so that a test can read it again and again while the child runs,
        // and the child cannot block on a full pipe. Both redirections have to be set before
        // start().
        proceso.setStandardOutputFile(salida);
        proceso.setStandardErrorFile(dir.filePath("errores.txt"));
        // Taken now, after the test devices set the environment up.
        proceso.setProcessEnvironment(entorno.value_or(QProcessEnvironment::systemEnvironment()));
        // The program is looked up in the current directory, so the tests must run where it was
        // built. The room is passed in lower case; the first test expects the master to hear
        // "SALA".
        proceso.start(QDir(QDir::currentPath()).filePath("dravik-link"), {"--config", ini, "sala"});
    }
    // Declared first because ini and salida are built from it. Destruction runs the other way: the
    // QProcess goes first, killing a child still running, and only then is the directory removed.
    QTemporaryDir dir;
    QString ini = dir.filePath("config.ini");
    QString salida = dir.filePath("salida.txt");
    QProcess proceso;
};

TEST(Link, LinksARoomPrintsEventsAndLogsOutOnSigterm) {
    master_prueba::Opciones o;
    o.direccion = QStringLiteral("127.0.1.40");
    o.intervalo_ping = 1000ms;
    master_prueba::MasterPrueba master(o);
    ASSERT_TRUE(master.activo()) << master.error().toStdString();

    // The serial port does not exist on purpose: the link must report it once and still connect.
    // Asking for the loudspeaker in this argument also sets up the test devices before Enlace
    // takes its copy of the environment.
    Enlace e(
        "[DEFAULTS]\nmyCall = LU2LNK\ncode = 77\nmaster = 127.0.1.40\nlanguage = English\n"
        "out_index = " +
        Alsa::instancia().altavoz().toUtf8() +
        "\npassQRZ = secreto\n"
        "[TXCTRL]\ntxCtrl = Serial RTS\nportcom = /dev/ttyNOEXISTE\n");
    QProcess& link = e.proceso;
    const QString& salida = e.salida;
    ASSERT_TRUE(link.waitForStarted(10000));

    const auto estacion = master.esperar_estacion(30s);
    ASSERT_TRUE(estacion);
    EXPECT_EQ(estacion->callsign, "LU2LNK");
    EXPECT_EQ(estacion->room, "SALA");
    master.emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 8,
                   master_prueba::frames_de_tono(600, 200ms, 0.2)});
    EXPECT_TRUE(esperar_texto(salida, "estado IDLE LU2LNK SALA", 20s))
        << leer(salida).toStdString();

    ::kill(static_cast<pid_t>(link.processId()), SIGTERM);
    ASSERT_TRUE(link.waitForFinished(20000));
    // SIGTERM has to be handled: a process killed by the signal would be reported as CrashExit.
    EXPECT_EQ(link.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(link.exitCode(), 0);
    EXPECT_TRUE(master.esperar([](auto& l) { return !filtrar(l, "LOGOUT").empty(); }, 10s));

    const QStringList lineas = leer(salida).split('\n', Qt::SkipEmptyParts);
    // Counts lines that contain the text, so an event printed twice is caught as well as one that
    // is missing.
    const auto con = [&](const QString& texto) {
        return std::count_if(lineas.begin(), lineas.end(),
                             [&](const QString& l) { return l.contains(texto); });
    };
    EXPECT_EQ(con("Port /dev/ttyNOEXISTE does not exist or is being used by another program."), 1);
    EXPECT_EQ(con("conexion true"), 1);
    EXPECT_EQ(con("rx_call EA4ABC"), 1);
    EXPECT_EQ(con("estado RX EA4ABC SALA"), 1);
    EXPECT_EQ(con("fin_qso EA4ABC SALA "), 1);
    // What the receive buffer did, once per over.
    EXPECT_EQ(con("buffer delay_ms="), 1);
    EXPECT_EQ(con(" late=0 duplicates=0 "), 1);
    EXPECT_EQ(con("conexion false"), 1);
    // Must stop the test here, since back() on an empty list is not allowed.
    ASSERT_FALSE(lineas.isEmpty());
    EXPECT_TRUE(lineas.back().endsWith(" fin"));
    // A credential in the file stays there; the link never moves or rewrites it.
    EXPECT_TRUE(leer(e.ini).contains("passQRZ = secreto"));
}

// A hostile master names a station "Z", a line break, "fin" and a terminal escape: the
// event stays one line, and nothing reaches the terminal raw.
TEST(Link, CallsignsFromTheNetworkCannotForgeLinesOrDriveTheTerminal) {
    master_prueba::Opciones o;
    o.direccion = QStringLiteral("127.0.1.43");
    o.intervalo_ping = 1000ms;
    master_prueba::MasterPrueba master(o);
    ASSERT_TRUE(master.activo()) << master.error().toStdString();
    Enlace e("[DEFAULTS]\nmyCall = LU2LNK\nmaster = 127.0.1.43\nout_index = " +
             Alsa::instancia().altavoz().toUtf8() + "\n");
    ASSERT_TRUE(e.proceso.waitForStarted(10000));
    const auto estacion = master.esperar_estacion(30s);
    ASSERT_TRUE(estacion);
    // The call is exactly eight characters (Z, line break, f, i, n, escape, [, m), so it fills its
    // field and nothing is cut.
    master.emitir({QStringLiteral("Z\nfin\x1b[m"), QStringLiteral("SALA"), 5,
                   master_prueba::frames_de_tono(600, 100ms, 0.2)});
    // Beyond ASCII the test master would send "?": these bytes go out as they stand.
    QByteArray fin = datagrama::frame_fin({QStringLiteral("X"), QStringLiteral("SALA"), 0, 0, 6});
    // Overwrites the call field, bytes 4 to 11. The replacement must also be eight bytes, or every
    // later header field would move: A, backslash, n and B, three bytes for U+2028, then C. The
    // literal is split so that C is not read as a digit of the escape.
    fin.replace(4, 8,
                QByteArray("A\\nB\xE2\x80\xA8"
                           "C"));
    master.enviar(fin, estacion->host, estacion->puerto);
    EXPECT_TRUE(esperar_texto(e.salida, "fin_qso A", 20s)) << leer(e.salida).toStdString();
    ::kill(static_cast<pid_t>(e.proceso.processId()), SIGTERM);
    ASSERT_TRUE(e.proceso.waitForFinished(20000));

    QFile f(e.salida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    for (const char c : bytes) {
        // The cast matters: bytes of UTF-8 text may be negative as plain char and would look like
        // control characters.
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    }
    const QStringList lineas = QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts);
    // Every line is a time and an event; the only "fin" line is the last.
    const QRegularExpression forma(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} [a-z_]+( |$)"));
    for (const QString& l : lineas) EXPECT_TRUE(forma.match(l).hasMatch()) << l.toStdString();
    // An unescaped line break would have produced a second line ending in " fin".
    EXPECT_TRUE(lineas.filter(QRegularExpression(QStringLiteral(" fin$"))).size() == 1);
    EXPECT_TRUE(lineas.back().endsWith(" fin"));
    EXPECT_TRUE(lineas.filter(" rx_call Z\\nfin\\x1b[m").size() == 1) << bytes.constData();
    EXPECT_TRUE(lineas.filter(" rx_call A\\\\nB\\u2028C").size() == 1) << bytes.constData();
}

TEST(Link, RefusedStationEndsWithTheReason) {
    Alsa::instancia().altavoz();  // the test devices, for the child too
    master_prueba::Opciones o;
    o.direccion = QStringLiteral("127.0.1.41");
    // The master answers with this reason, which the link prints along with its text. Nobody
    // signals the process: it has to end by itself.
    o.refu = 3;
    master_prueba::MasterPrueba master(o);
    ASSERT_TRUE(master.activo());
    Enlace e("[DEFAULTS]\nmyCall = LU2LNK\nmaster = 127.0.1.41\nlanguage = English\n");
    ASSERT_TRUE(e.proceso.waitForFinished(30000));
    EXPECT_EQ(e.proceso.exitCode(), 3);
    EXPECT_TRUE(leer(e.salida).contains("baneado 3 Version upgrade needed"));
}

TEST(Link, UnusableSoundDeviceEndsTheLink) {
    master_prueba::Opciones o;
    o.direccion = QStringLiteral("127.0.1.42");
    master_prueba::MasterPrueba master(o);
    ASSERT_TRUE(master.activo());
    // No sound card at all: the output stream cannot open.
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // Changes only the copy handed to the child; this process and the links of other tests keep
    // the test devices.
    entorno.insert("ALSA_CONFIG_PATH", alsa_prueba::sistema_sin_ganchos());
    Enlace e("[DEFAULTS]\nmyCall = LU2LNK\nmaster = 127.0.1.42\n", entorno);
    ASSERT_TRUE(e.proceso.waitForFinished(30000));
    EXPECT_EQ(e.proceso.exitCode(), 4);
    const QString texto = leer(e.salida);
    EXPECT_TRUE(texto.contains(" error Audio: ")) << texto.toStdString();
    EXPECT_TRUE(texto.contains(" conexion false")) << texto.toStdString();
    // The output stream opens before LOGIN is sent, so a device that fails means the master hears
    // nothing. The child has already ended, so no late datagram can follow.
    EXPECT_TRUE(filtrar(master.recibidos(), "LOGIN").empty());
}

TEST(Link, MissingSettingsFileIsAnError) {
    QProcess link;
    link.start(QDir(QDir::currentPath()).filePath("dravik-link"),
               {"--config", "/nonexistent/config.ini", "SALA"});
    ASSERT_TRUE(link.waitForFinished(30000));
    EXPECT_EQ(link.exitCode(), 2);
    // Nothing is redirected here, so the message is read straight from the pipe, unlike with
    // Enlace.
    EXPECT_TRUE(link.readAllStandardError().contains("no such settings file"));
    EXPECT_FALSE(QFile::exists("/nonexistent/config.ini"));
}

TEST(Master, RefusesAPortItCannotListenOnAsGiven) {
    // Several of these would turn into a usable port if parsed loosely: cut to 16 bits, 70000
    // becomes 4464 and -1 becomes 65535, and 0x1A0B is 6667 in hexadecimal. Port 0 would let the
    // system pick one.
    const char* malos[] = {"0", "65536", "70000", "-1", "abc", "", "66 67", "0x1A0B"};
    for (const char* puerto : malos) {
        // Adds the port to any failure message inside the loop, as the assertions themselves do
        // not show it.
        SCOPED_TRACE(puerto);
        QProcess master;
        master.start(QDir(QDir::currentPath()).filePath("dravik-master"),
                     {"--address", "127.0.1.44", "--port", puerto, "--quiet"});
        ASSERT_TRUE(master.waitForFinished(30000));
        EXPECT_EQ(master.exitCode(), 2);
        EXPECT_TRUE(master.readAllStandardError().contains("invalid port"));
        EXPECT_FALSE(master.readAllStandardOutput().contains("listening"));
    }
    // A good one listens where it was told.
    QProcess master;
    master.start(QDir(QDir::currentPath()).filePath("dravik-master"),
                 {"--address", "127.0.1.44", "--port", "16667", "--quiet"});
    // The line announcing the address appears even with --quiet, and its arrival shows that the
    // master is up before it is told to stop.
    ASSERT_TRUE(master.waitForReadyRead(30000));
    EXPECT_TRUE(master.readAllStandardOutput().contains("listening on 127.0.1.44:16667"));
    master.terminate();
    EXPECT_TRUE(master.waitForFinished(20000));
}

}  // namespace
