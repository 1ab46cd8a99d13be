// dravik-relay: sits between a master and its clients and makes the network worse on
// purpose, to hear what the client does with late, lost, reordered and doubled frames.
#include <signal.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "relay.h"

// Turns the command line into relay::Opciones, runs one relay::Relay with them and prints its
// counters at the end. Numeric options go through one range check, and a bad value ends the
// program with 2 before any socket is opened; a relay that cannot start ends it with 1. SIGINT and
// SIGTERM are blocked before the relay is built and then collected by the main thread in a timed
// wait. That loop ends on a signal or once the relay reports its own end, after which the relay is
// told to stop and its counters are read.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dravik-relay"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "A UDP relay between a Dravik master and its clients. Point the clients' master "
        "setting at --listen; the relay passes what they send to --master untouched and "
        "impairs the voice frames (or, with --all, every datagram) the master sends back. "
        "Every draw comes from --seed, so a run can be repeated. Ends on Ctrl-C, SIGTERM or "
        "after --duration, and prints what it did."));
    cli.addHelpOption();
    const QCommandLineOption escucha("listen", "Address the clients send to (port 6667).", "ip",
                                     "127.0.0.1");
    const QCommandLineOption puerto_escucha("listen-port", "Port the clients send to.", "port",
                                            "6667");
    const QCommandLineOption master("master", "The master's address.", "ip", "127.0.0.2");
    const QCommandLineOption puerto_master("master-port", "The master's port.", "port", "6667");
    const QCommandLineOption retardo("delay", "Base delay, ms.", "ms", "0");
    const QCommandLineOption jitter("jitter", "Extra delay, uniform from 0 to this, ms.", "ms",
                                    "0");
    const QCommandLineOption pareto_escala(
        "pareto-scale", "Extra delay from a Pareto law of this scale, ms (0: off).", "ms", "0");
    const QCommandLineOption pareto_forma("pareto-shape", "Shape of the Pareto law.", "alpha",
                                          "1.5");
    const QCommandLineOption jitter_maximo("max-jitter", "Cap on the extra delay, ms.", "ms",
                                           "2000");
    const QCommandLineOption en_orden("in-order", "Delayed datagrams never overtake earlier ones.");
    const QCommandLineOption perdida("loss", "Probability of losing a datagram on its own.", "p",
                                     "0");
    const QCommandLineOption rafaga("burst", "Probability that a burst of losses starts.", "p",
                                    "0");
    const QCommandLineOption rafaga_largo("burst-length", "Mean burst length, datagrams.", "n",
                                          "3");
    const QCommandLineOption reorden("reorder", "Probability of holding a datagram back.", "p",
                                     "0");
    const QCommandLineOption reorden_ms("reorder-delay", "How long it is held back, ms.", "ms",
                                        "50");
    const QCommandLineOption duplicado("duplicate", "Probability of sending a datagram twice.", "p",
                                       "0");
    const QCommandLineOption duplicado_ms("duplicate-delay", "The copy follows after this, ms.",
                                          "ms", "0");
    const QCommandLineOption deriva("skew", "The sender's clock runs this fast (negative: slow).",
                                    "ppm", "0");
    const QCommandLineOption sin_fin("drop-end", "Lose every end-of-over frame.");
    const QCommandLineOption todo("all", "Impair every datagram from the master, not only voice.");
    const QCommandLineOption semilla("seed", "Seed of every random draw.", "n", "1");
    const QCommandLineOption duracion("duration", "End after this many seconds (0: never).", "s",
                                      "0");
    cli.addOptions({escucha,   puerto_escucha, master,       puerto_master, retardo,
                    jitter,    pareto_escala,  pareto_forma, jitter_maximo, en_orden,
                    perdida,   rafaga,         rafaga_largo, reorden,       reorden_ms,
                    duplicado, duplicado_ms,   deriva,       sin_fin,       todo,
                    semilla,   duracion});
    cli.process(app);

    // Tested only after every option has been read, so one run reports all the bad values and not
    // just the first.
    bool bien = true;
    // Accepts both limits themselves. On failure it still returns what was parsed, 0 for text that
    // is no number, so the fields filled below count for nothing until bien has been tested.
    const auto numero = [&](const QCommandLineOption& o, double minimo, double maximo) {
        bool ok = false;
        const double v = cli.value(o).toDouble(&ok);
        if (!ok || v < minimo || v > maximo) {
            std::fprintf(stderr, "invalid --%s: %s (%g to %g)\n", qPrintable(o.names().front()),
                         qPrintable(cli.value(o)), minimo, maximo);
            bien = false;
        }
        return v;
    };
    relay::Opciones o;
    o.escucha = cli.value(escucha);
    // Port 0 is refused, as it would let the system pick a port no client knows. A fraction is
    // cut: 6667.9 gives 6667.
    o.puerto_escucha = static_cast<std::uint16_t>(numero(puerto_escucha, 1, 65535));
    o.master = cli.value(master);
    o.puerto_master = static_cast<std::uint16_t>(numero(puerto_master, 1, 65535));
    relay::Condiciones& c = o.condiciones;
    c.retardo_ms = numero(retardo, 0, 60000);
    c.jitter_ms = numero(jitter, 0, 60000);
    c.pareto_escala_ms = numero(pareto_escala, 0, 60000);
    c.pareto_forma = numero(pareto_forma, 0.1, 100);
    c.jitter_maximo_ms = numero(jitter_maximo, 0, 60000);
    c.en_orden = cli.isSet(en_orden);
    c.perdida = numero(perdida, 0, 1);
    c.rafaga = numero(rafaga, 0, 1);
    c.rafaga_largo = numero(rafaga_largo, 1, 100000);
    c.reorden = numero(reorden, 0, 1);
    c.reorden_ms = numero(reorden_ms, 0, 60000);
    c.duplicado = numero(duplicado, 0, 1);
    c.duplicado_ms = numero(duplicado_ms, 0, 60000);
    // The limits are 10 percent either way, so the divisor 1 + ppm * 1e-6 in Relay::de_master
    // stays between 0.9 and 1.1, well away from zero.
    c.deriva_ppm = numero(deriva, -100000, 100000);
    c.sin_fin = cli.isSet(sin_fin);
    c.todo = cli.isSet(todo);
    // The upper limit is 2^53. Up to there a double holds every whole number exactly; beyond it
    // two different seeds could round to the same one and give the same run.
    c.semilla = static_cast<std::uint64_t>(numero(semilla, 0, 9007199254740992.0));
    // Multiplied before the cast, so fractions of a second survive: 1.5 gives 1500 ms. A value
    // under 0.001 becomes 0, which the relay takes as no limit.
    o.duracion = std::chrono::milliseconds(static_cast<long long>(numero(duracion, 0, 1e7) * 1000));
    if (!bien) return 2;

    sigset_t senales;
    sigemptyset(&senales);
    sigaddset(&senales, SIGINT);
    sigaddset(&senales, SIGTERM);
    // Must come before the Relay is built: a new thread inherits the mask of its creator, so the
    // signals stay blocked in the relay's thread too. Left unblocked in either thread, a signal's
    // default action would end the process before the counters are printed.
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);

    relay::Relay r(o);
    if (!r.activo()) {
        std::fprintf(stderr, "cannot listen on %s:%u: %s\n", qPrintable(o.escucha),
                     o.puerto_escucha, qPrintable(r.error()));
        return 1;
    }
    std::printf("relaying %s:%u -> %s:%u\n", qPrintable(o.escucha), o.puerto_escucha,
                qPrintable(o.master), o.puerto_master);
    // Output to a pipe or file is fully buffered; without the flush, a script waiting for this
    // line would not see it while the relay runs.
    std::fflush(stdout);
    while (!r.terminado()) {
        // Nothing wakes this wait when the relay's thread ends by itself, so 200 ms is about how
        // late the end of --duration is noticed.
        const timespec espera{0, 200 * 1000 * 1000};
        if (sigtimedwait(&senales, nullptr, &espera) > 0) break;
    }
    // Only asks for the stop; the join happens when r is destroyed at return. The thread may still
    // be finishing a round while the counters are copied, so they can miss its last datagrams.
    r.detener();
    const relay::Cuentas k = r.cuentas();
    // The figures need not add up: a datagram still queued at the stop is counted as received but
    // neither as sent on nor as lost, and a copy raises the number sent on without raising the
    // number received.
    std::printf(
        "from master %zu, sent on %zu, lost %zu, duplicated %zu, held back %zu, "
        "from clients %zu\n",
        k.recibidos, k.reenviados, k.perdidos, k.duplicados, k.retenidos, k.de_clientes);
    return 0;
}
