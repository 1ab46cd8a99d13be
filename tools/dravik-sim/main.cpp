// dravik-sim: the Dravik network on one loopback address, to try the whole program
// without the real network; with --run it also starts the program and stops with it.
#include <signal.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <optional>

#include "core/core.h"
#include "datos_demo.h"
#include "red.h"

namespace {

// Waits up to `espera_ms` for one of the signals and takes it off the pending set, so the same
// signal is not reported twice. This works because the signals are blocked in main(); 0 just
// polls. A timeout or an error gives false.
bool senal_recibida(const sigset_t& senales, int espera_ms) {
    // The nanosecond part must stay below one second, hence the split: 1500 ms becomes 1 s and
    // 500000000 ns.
    const timespec t{espera_ms / 1000, (espera_ms % 1000) * 1000000L};
    return sigtimedwait(&senales, nullptr, &t) > 0;
}

}  // namespace

// Blocks the signals, starts the network, prepares the data folder if asked, and prints the
// variables. It then either waits for a signal or runs the given program until it ends. The
// network is a local object, so its destructor stops the servers on the later returns too.
int main(int argc, char** argv) {
    // Signals are taken by the main loop only, so every thread starts with them blocked.
    sigset_t senales;
    sigemptyset(&senales);
    sigaddset(&senales, SIGINT);
    sigaddset(&senales, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dravik-sim"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "A simulated Dravik network on one loopback address: the voice master with stations "
        "that talk in several rooms, the web directory over HTTPS with a throwaway CA, the "
        "update manifest and an APRS-IS server with stations that message the operator.\n"
        "It prints the DRAVIK_* variables that point the program at it."));
    cli.addHelpOption();
    const QCommandLineOption direccion({"a", "address"}, "Loopback IPv4 address of every server.",
                                       "ip", "127.0.0.1");
    const QCommandLineOption puerto({"p", "port"}, "UDP port of the voice master.", "port", "6667");
    const QCommandLineOption call("call", "The operator's callsign.", "call", "LU0DEM");
    const QCommandLineOption dmrid("dmrid", "The operator's DMR id.", "id", "7229999");
    const QCommandLineOption carpeta({"d", "data"},
                                     "Prepare this data folder for the program (config.ini, a "
                                     "contest).",
                                     "folder");
    const QCommandLineOption idioma("language", "Interface language written to config.ini.", "name",
                                    "Spanish");
    const QCommandLineOption paquete("package",
                                     "File offered as the update (default: dravik_qt beside "
                                     "this program).",
                                     "file");
    const QCommandLineOption quieto("no-schedule",
                                    "No overs, comings and goings or messages "
                                    "unless asked.");
    const QCommandLineOption correr("run",
                                    "Start this program on the data folder and stop "
                                    "when it ends.",
                                    "program");
    cli.addOptions({direccion, puerto, call, dmrid, carpeta, idioma, paquete, quieto, correr});
    cli.process(app);

    sim::Red::Opciones o;
    o.direccion = cli.value(direccion);
    o.puerto_voz = static_cast<std::uint16_t>(cli.value(puerto).toUInt());
    o.operador = cli.value(call).trimmed().toUpper();
    o.operador_dmrid = cli.value(dmrid).toInt();
    o.agenda = !cli.isSet(quieto);
    const auto comienzo = std::chrono::steady_clock::now();
    // Called from whichever thread played the over, so it captures its start time by value and
    // touches no other local of main(). A frame lasts 20 ms: 150 frames print as 3.00 s.
    o.al_terminar_over = [comienzo](const QString& quien, const QString& sala, int frames,
                                    int oyentes) {
        const std::chrono::duration<double> t = std::chrono::steady_clock::now() - comienzo;
        std::printf("%.2f s: over of %s in %s, %.2f s, %d listening\n", t.count(),
                    qPrintable(quien), qPrintable(sala), frames * 0.02, oyentes);
        // Output to a pipe or file is buffered in blocks; without the flush a reader would see the
        // overs late.
        std::fflush(stdout);
    };
    // The extra component makes the offered version differ from the program's own, for example 1.2
    // becomes 1.2.1.
    o.version = QString::fromLatin1(core::APP_VERSION) + QStringLiteral(".1");
    const QString archivo_paquete =
        cli.isSet(paquete) ? cli.value(paquete)
                           : QDir(QCoreApplication::applicationDirPath()).filePath("dravik_qt");
    // A file that cannot be opened is not an error: the package stays empty and the directory then
    // offers no update.
    if (QFile f(archivo_paquete); f.open(QIODevice::ReadOnly)) o.paquete = f.readAll();

    // The optional lets the network be built inside the try block and still live until main()
    // returns. Its constructor throws when the voice master does not start.
    std::optional<sim::Red> red;
    try {
        red.emplace(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dravik-sim: %s\n", e.what());
        return 1;
    }
    const QMap<QString, QString> entorno = red->entorno();

    // The folder is prepared once the network is up and before "ready" is printed, so whoever
    // waits for that line finds the files written. A failure ends the run with code 1.
    if (cli.isSet(carpeta)) {
        sim::Demo demo;
        demo.carpeta = QDir(cli.value(carpeta)).absolutePath();
        demo.direccion = o.direccion;
        demo.operador = o.operador;
        demo.operador_dmrid = o.operador_dmrid;
        demo.idioma = cli.value(idioma);
        QString error;
        if (!sim::preparar(demo, &error)) {
            std::fprintf(stderr, "dravik-sim: %s\n", qPrintable(error));
            return 1;
        }
    }
    for (auto it = entorno.cbegin(); it != entorno.cend(); ++it)
        std::printf("%s=%s\n", qPrintable(it.key()), qPrintable(it.value()));
    std::printf("ready: master %s:%u, web %s, APRS-IS port %d\n", qPrintable(o.direccion),
                o.puerto_voz, qPrintable(red->web().base()), red->aprs().puerto());
    std::fflush(stdout);

    // Without a program to run, this thread does nothing but wait for SIGINT or SIGTERM in steps
    // of half a second; the servers work on their own threads.
    if (!cli.isSet(correr)) {
        while (!senal_recibida(senales, 500)) {
        }
        return 0;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The network's variables replace inherited ones of the same name, so a leftover setting in
    // the shell cannot send the program elsewhere.
    for (auto it = entorno.cbegin(); it != entorno.cend(); ++it) env.insert(it.key(), it.value());
    if (cli.isSet(carpeta)) {
        env.insert(QStringLiteral("DRAVIK_BASE_DIR"), QDir(cli.value(carpeta)).absolutePath());
        // The read-only resources stay beside the program, not in the data folder.
        if (!env.contains(QStringLiteral("DRAVIK_RESOURCE_DIR")))
            env.insert(QStringLiteral("DRAVIK_RESOURCE_DIR"),
                       QFileInfo(cli.value(correr)).absolutePath());
    }
    QProcess programa;
    programa.setProcessEnvironment(env);
    programa.setProcessChannelMode(QProcess::ForwardedChannels);
    programa.setInputChannelMode(QProcess::ForwardedInputChannel);
    // The blocked mask above would survive exec and leave the window deaf to SIGTERM.
    programa.setChildProcessModifier([] {
        // Runs in the child between fork and exec, so it may use just async-signal-safe calls. The
        // parent's mask stays as it was, which senal_recibida() depends on.
        sigset_t ninguna;
        sigemptyset(&ninguna);
        pthread_sigmask(SIG_SETMASK, &ninguna, nullptr);
    });
    programa.start(cli.value(correr), cli.positionalArguments());
    if (!programa.waitForStarted(10000)) {
        std::fprintf(stderr, "dravik-sim: cannot start %s: %s\n", qPrintable(cli.value(correr)),
                     qPrintable(programa.errorString()));
        return 1;
    }
    // Stopped from outside: the program closes as its window would, or is ended.
    std::optional<QDeadlineTimer> plazo;
    // Each wait of up to 200 ms also paces the loop. The first signal asks the program to
    // terminate and starts a 10 s deadline; later signals are not read, and once the deadline
    // passes the program is killed.
    while (!programa.waitForFinished(200)) {
        if (!plazo && senal_recibida(senales, 0)) {
            programa.terminate();
            plazo = QDeadlineTimer(10000);
        } else if (plazo && plazo->hasExpired()) {
            programa.kill();
        }
    }
    // The program's own exit code is passed on, while a crash or a forced kill, which has no
    // meaningful code, is reported as 1.
    return programa.exitStatus() == QProcess::NormalExit ? programa.exitCode() : 1;
}
