// dravik-master: a loopback master to try the client without the real network.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "master_prueba.h"
#include "support/senal/senal_marcada.h"

using namespace std::chrono_literals;
using master_prueba::MasterPrueba;

namespace {

// Reads a DPCM header at fixed offsets: callsign in bytes 4 to 11, room in 12 to 19, sequence in
// 25 and 26, type in 28, session in 29. The length test keeps these reads inside the datagram; a
// shorter DPCM falls through to the plain text form.
QString describir(const master_prueba::Datagrama& d) {
    const QByteArray tipo = d.datos.left(d.empieza("LOGOUT") || d.empieza("LOGIN") ? 6 : 4);
    QString texto =
        QStringLiteral("%1 bytes from %2:%3  ").arg(d.datos.size()).arg(d.host).arg(d.puerto);
    if (d.empieza("DPCM") && d.datos.size() >= 30) {
        // The unsigned cast stops a byte above 127 from turning negative before the shift and the
        // or: sequence bytes 0x2C and 0x01 give 44 + 256 = 300.
        const auto u = [&](int i) { return static_cast<unsigned char>(d.datos[i]); };
        return texto + QStringLiteral("DPCM %1 room %2 seq %3 type %4 session %5")
                           .arg(QString::fromLatin1(d.datos.mid(4, 8)).trimmed(),
                                QString::fromLatin1(d.datos.mid(12, 8)).trimmed())
                           .arg(u(25) | (u(26) << 8))
                           .arg(u(28))
                           .arg(u(29));
    }
    // simplified() folds line breaks and runs of blanks into single spaces, so a datagram stays on
    // one output line.
    return texto + QString::fromLatin1(d.datos).trimmed().simplified().left(60);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dravik-master"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "A small Dravik master on a local address: answers LOGIN with ACK (or REFU), pings its "
        "stations, prints every datagram it receives and plays overs into a room.\n\n"
        "While it runs, type a command and Enter: play, ping, silent, talk, refuse N, accept, "
        "quit."));
    cli.addHelpOption();
    const QCommandLineOption direccion({"a", "address"}, "IPv4 address to listen on.", "ip",
                                       "127.0.0.1");
    const QCommandLineOption puerto({"p", "port"}, "UDP port.", "port", "6667");
    const QCommandLineOption ping({"i", "ping-ms"}, "Interval between PINGs, in ms.", "ms", "5000");
    const QCommandLineOption refu("refuse", "Answer LOGIN with REFU and this reason (0-255).",
                                  "reason");
    const QCommandLineOption callar("silent-after", "Stop pinging after this many seconds.", "s");
    const QCommandLineOption wav("play", "Over to play: an 8000 Hz mono WAV file.", "wav");
    const QCommandLineOption tono("tone", "Over to play: a tone of this frequency.", "hz", "800");
    const QCommandLineOption marcado(
        "marked",
        "Over to play: frames that each carry their own number, so that a recording "
        "shows which were heard, in what order and when (--length long).");
    const QCommandLineOption deriva("skew", "The master's clock runs this fast (negative: slow).",
                                    "ppm", "0");
    const QCommandLineOption largo("length", "Length of the tone over, in ms.", "ms", "3000");
    const QCommandLineOption call("call", "Callsign of the station that talks.", "call", "LU0TST");
    const QCommandLineOption sala("room", "Room to play into (empty: every station).", "room");
    const QCommandLineOption cada("every", "Play the over every this many seconds.", "s");
    const QCommandLineOption callado("quiet", "Do not print received datagrams.");
    cli.addOptions({direccion, puerto, ping, refu, callar, wav, tono, marcado, deriva, largo, call,
                    sala, cada, callado});
    cli.process(app);

    master_prueba::Opciones opciones;
    opciones.direccion = cli.value(direccion);
    // 0 or a wrapped value would bind a port the clients were never told about.
    bool puerto_ok = false;
    const uint numero = cli.value(puerto).toUInt(&puerto_ok);
    // The range is checked before the narrowing cast below, which would turn 70000 into 70000 -
    // 65536 = 4464.
    if (!puerto_ok || numero == 0 || numero > 65535) {
        std::fprintf(stderr, "invalid port: %s (1 to 65535)\n", qPrintable(cli.value(puerto)));
        return 2;
    }
    opciones.puerto = static_cast<std::uint16_t>(numero);
    opciones.intervalo_ping = std::chrono::milliseconds(cli.value(ping).toInt());
    if (cli.isSet(refu)) opciones.refu = cli.value(refu).toInt();

    master_prueba::Over over;
    // The 20 ms spacing (20e6 ns) shrinks as the clock runs faster: +500 ppm gives 20e6 / 1.0005,
    // about 19.99 ms between frames.
    over.paso = std::chrono::nanoseconds(
        static_cast<long long>(20e6 / (1.0 + cli.value(deriva).toDouble() * 1e-6)));
    over.callsign = cli.value(call);
    over.room = cli.value(sala);
    // The over has one source: a WAV file wins over --marked, and the tone is used when neither is
    // given. --length has no effect on a WAV file.
    if (cli.isSet(wav)) {
        QString error;
        auto frames = master_prueba::frames_de_wav(cli.value(wav), &error);
        if (!frames) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(cli.value(wav)), qPrintable(error));
            return 2;
        }
        over.frames = std::move(*frames);
    } else if (cli.isSet(marcado)) {
        // One frame lasts 20 ms, so 3000 ms give 150 frames; the integer division drops any
        // remainder.
        for (const senal::Frame& f :
             senal::frames_marcados(static_cast<std::size_t>(cli.value(largo).toInt() / 20)))
            over.frames.push_back(f);
    } else {
        over.frames = master_prueba::frames_de_tono(
            cli.value(tono).toDouble(), std::chrono::milliseconds(cli.value(largo).toInt()), 0.3);
    }

    // Signals are taken by the main loop only.
    sigset_t senales;
    // Must come before the master is built, because new threads inherit the signal mask. With both
    // signals blocked everywhere they stay pending until sigtimedwait() below takes them, and the
    // program leaves through its normal exit.
    sigemptyset(&senales);
    sigaddset(&senales, SIGINT);
    sigaddset(&senales, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);

    MasterPrueba master(opciones);
    if (!master.activo()) {
        std::fprintf(stderr, "cannot listen on %s:%u: %s\n", qPrintable(opciones.direccion),
                     opciones.puerto, qPrintable(master.error()));
        return 1;
    }
    const bool imprimir = !cli.isSet(callado);
    // Runs on the master's receive thread, so a slow print delays the next receive. The flush
    // matters when stdout is a pipe or a file, where lines would otherwise wait in the buffer.
    master.al_recibir([imprimir](const master_prueba::Datagrama& d) {
        if (imprimir) std::printf("%s\n", qPrintable(describir(d)));
        std::fflush(stdout);
    });
    std::printf("listening on %s:%u\n", qPrintable(opciones.direccion), opciones.puerto);
    std::fflush(stdout);

    std::thread jugador;
    // Plays on a separate thread so that the loop keeps serving commands. An over still playing is
    // joined first, which holds up the loop until it ends; assigning to a joinable std::thread
    // would terminate the program.
    const auto jugar = [&] {
        if (jugador.joinable()) jugador.join();
        // Session numbers cycle through 1 to 253: the first over gets 1 % 253 + 1 = 2, and 253
        // wraps to 1.
        over.sesion = over.sesion % 253 + 1;
        std::printf("playing %zu frames of %s, session %d\n", over.frames.size(),
                    qPrintable(over.callsign), over.sesion);
        std::fflush(stdout);
        jugador = std::thread([&master, o = over] { master.emitir(o); });
    };

    const auto inicio = std::chrono::steady_clock::now();
    auto proximo = inicio + std::chrono::seconds(cli.value(cada).toInt());
    bool silenciado = false;
    for (;;) {
        timespec cero{0, 0};
        if (sigtimedwait(&senales, nullptr, &cero) > 0) break;
        // The flag makes this fire once, so that a later "talk" command is not undone on the next
        // turn of the loop.
        if (cli.isSet(callar) && !silenciado &&
            std::chrono::steady_clock::now() - inicio >=
                std::chrono::seconds(cli.value(callar).toInt())) {
            master.callar(true);
            silenciado = true;
            std::printf("silent\n");
        }
        if (cli.isSet(cada) && std::chrono::steady_clock::now() >= proximo) {
            // Steps from the planned time, not from now, so delays in the loop do not add up: with
            // 10 s the slots stay at 10, 20 and 30 s. A slot with no station logged in is skipped,
            // not postponed.
            proximo += std::chrono::seconds(cli.value(cada).toInt());
            if (!master.estaciones().empty()) jugar();
        }
        pollfd entrada{STDIN_FILENO, POLLIN, 0};
        if (poll(&entrada, 1, 100) <= 0 || !(entrada.revents & (POLLIN | POLLHUP))) continue;
        std::string linea;
        if (!std::getline(std::cin, linea)) {
            // At end of input poll() reports ready at once, so without this sleep the loop would
            // spin.
            std::this_thread::sleep_for(100ms);  // stdin closed: signals only
            continue;
        }
        const QString orden = QString::fromStdString(linea).trimmed();
        if (orden == "quit") break;
        if (orden == "play") jugar();
        if (orden == "ping") master.ping();
        if (orden == "silent") master.callar(true);
        if (orden == "talk") master.callar(false);
        if (orden == "accept") master.rechazar(std::nullopt);
        // "refuse 12" leaves "12" after its first 7 characters; "refuse -1" asks for a REFU
        // without a reason byte.
        if (orden.startsWith("refuse ")) master.rechazar(orden.mid(7).toInt());
        std::fflush(stdout);
    }
    // The player thread uses master by reference, so it must end before master is destroyed.
    // Quitting during an over therefore waits for the rest of it.
    if (jugador.joinable()) jugador.join();
    return 0;
}
