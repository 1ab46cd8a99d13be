// bench_playout: what an operator hears of one over under each network condition, read from
// a recording of the link's sound. One row per condition. The conditions run side by side
// (each with its own master, relay, link and sink), so a 2-minute over costs 2 minutes.
// With --window one row more: the ideal network heard by the window itself (offscreen).
//   bench_playout [--seconds S] [--short] [--only TEXT] [--one-at-a-time] [--keep] [--window]
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "condiciones.h"
#include "escenario.h"

namespace {

// Prints one row for each Fila, in the order of the chosen conditions, then a legend. Optional or
// mixed values are first turned into text in small local buffers, so that a dash or a suffix can
// stand in a column where another row has a number. The frame count in the title is read from the
// first row, or is 0 for an empty list.
void imprimir(const std::vector<playout::Fila>& filas, double segundos) {
    std::printf("\nover of %.0f s (%zu frames), per condition:\n", segundos,
                filas.empty() ? std::size_t(0) : filas.front().enviados);
    std::printf("%-18s %6s %6s %12s %9s %6s %6s %26s %6s %6s %6s %7s\n", "condition", "sent",
                "heard", "gaps (ms)", "conceal", "order", "twice", "latency 1st/start/end/max",
                "beeps", "fin", "xrun", "CPU %");
    for (const playout::Fila& f : filas) {
        // A failed run has no measurements to show, so its row carries the reason instead of
        // columns of zeros.
        if (!f.error.isEmpty()) {
            std::printf("%-18s error: %s\n", qPrintable(f.nombre), qPrintable(f.error));
            continue;
        }
        const auto& a = f.analisis;
        char huecos[32], latencia[64], ocultos[16];
        // Count and total length share one column: 3 gaps adding up to 45.2 ms print as "3 (45)".
        std::snprintf(huecos, sizeof huecos, "%zu (%.0f)", a.huecos, a.ms_huecos);
        if (f.latencia)
            std::snprintf(latencia, sizeof latencia, "%.0f/%.0f/%.0f/%.0f", f.latencia->primera,
                          f.latencia->inicio, f.latencia->fin, f.latencia->maxima);
        else
            std::snprintf(latencia, sizeof latencia, "-");
        // The link's own count when it prints one (marked "L"), else the recording's.
        if (f.ocultados_link)
            std::snprintf(ocultos, sizeof ocultos, "%zuL", *f.ocultados_link);
        else
            std::snprintf(ocultos, sizeof ocultos, "%zu", a.ocultados);
        // The window prints no events, so a count of 0 would mislead; its row gets a dash. With
        // that format the extra argument is simply ignored.
        char fin[8];
        std::snprintf(fin, sizeof fin, f.ventana ? "-" : "%zu", f.fin_qso);
        std::printf("%-18s %6zu %6zu %12s %9s %6zu %6zu %26s %6zu %6s %6zu %7.2f\n",
                    qPrintable(f.nombre), f.enviados, a.distintos, huecos, ocultos, a.desordenados,
                    a.repetidos, latencia, f.pitidos, fin, f.lineas_underrun, f.cpu_link);
    }
    std::printf(
        "heard: distinct frames heard whole; gaps: silences of 10 ms or more inside the "
        "over; conceal: 20 ms of sound that was no frame sent; order: frames heard after "
        "a later one; twice: extra copies heard; latency: ms from the master's send to "
        "the sink; xrun: underrun lines on the link's stderr; CPU %%: of one core, the "
        "link's (the window's on a window row) while receiving.\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    double segundos = 120;
    QString solo;
    bool en_paralelo = true, guardar = false, ventana = false;
    // Later options override earlier ones: "--short --seconds 30" runs 30 s. An option that needs
    // a value but comes last fails its i + 1 < argc test, falls through to the usage text and ends
    // with status 2.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--short") {
            segundos = 5;
        } else if (a == "--seconds" && i + 1 < argc) {
            segundos = std::atof(argv[++i]);
        } else if (a == "--only" && i + 1 < argc) {
            solo = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--one-at-a-time") {
            en_paralelo = false;
        } else if (a == "--keep") {
            guardar = true;
        } else if (a == "--window") {
            ventana = true;
        } else if (a.rfind("--benchmark", 0) == 0) {
            // run-benchmarks.sh passes Google Benchmark's options to every program
        } else {
            std::fprintf(stderr,
                         "usage: %s [--seconds S | --short] [--only TEXT] [--one-at-a-time] "
                         "[--keep] [--window]\n",
                         argv[0]);
            return 2;
        }
    }
    // This also catches text that is no number, since atof then gives 0.
    if (segundos < 1 || segundos > 600) {
        std::fprintf(stderr, "--seconds must be from 1 to 600\n");
        return 2;
    }
    // The filter is a case-insensitive substring match on the condition's name; without --only
    // every condition is taken.
    std::vector<playout::Condicion> elegidas;
    for (const auto& c : playout::condiciones())
        if (solo.isEmpty() || c.nombre.contains(solo, Qt::CaseInsensitive)) elegidas.push_back(c);
    // Runs parallel to elegidas, index by index, so whatever is added to one must be added to the
    // other.
    std::vector<bool> por_ventana(elegidas.size(), false);
    if (ventana) {
        // A copy, so renaming it leaves the shared list alone. This row is added whatever --only
        // says, and with --window the list is therefore never empty.
        playout::Condicion c = playout::condiciones().front();  // the ideal network
        c.nombre = QStringLiteral("ideal, window");
        elegidas.push_back(c);
        por_ventana.push_back(true);
    }
    if (elegidas.empty()) {
        std::fprintf(stderr, "no condition matches %s\n", qPrintable(solo));
        return 2;
    }

    // Short: the daemon's socket path must fit a Unix socket address.
    QTemporaryDir carpeta(QStringLiteral("/tmp/playout-XXXXXX"));
    // With --keep the folder must outlive the program, or the recordings would go with it.
    carpeta.setAutoRemove(!guardar);
    // One sink per run, named over0, over1 and so on, so that overs played at the same time do not
    // mix in one recording.
    std::vector<pulse_prueba::Sumidero> sumideros;
    for (std::size_t i = 0; i < elegidas.size(); ++i)
        sumideros.push_back({QStringLiteral("over%1").arg(i)});
    // Declared after carpeta and so destroyed before it: the server is gone by the time its folder
    // is removed.
    pulse_prueba::Servidor pulse(QDir(carpeta.path()).filePath(QStringLiteral("pa")), sumideros);
    if (!pulse.activo()) {
        std::fprintf(stderr, "pulseaudio: %s\n", qPrintable(pulse.error()));
        return 1;
    }
    std::printf("%zu conditions, %s, link output in %s\n", elegidas.size(),
                en_paralelo ? "side by side" : "one at a time", qPrintable(carpeta.path()));
    // Flushed now, because the runs may take minutes and piped output would otherwise show nothing
    // until the end.
    std::fflush(stdout);

    // Sized in full before any run starts. Each run assigns only its own element and the vector
    // never grows meanwhile, so the threads need no lock.
    std::vector<playout::Fila> filas(elegidas.size());
    // The index ties everything together: run i uses condition i, sink i and window flag i, and
    // stores its result in row i. The server is only borrowed through a pointer, shared by all
    // runs.
    const auto una = [&](std::size_t i) {
        playout::Escena e{&pulse,  sumideros[i].nombre, int(i), segundos, carpeta.path(),
                          guardar, por_ventana[i]};
        filas[i] = playout::correr(elegidas[i], e);
    };
    if (en_paralelo) {
        std::vector<std::thread> hilos;
        for (std::size_t i = 0; i < elegidas.size(); ++i) hilos.emplace_back(una, i);
        // Every thread must be joined before the rows are read, and before the locals captured by
        // reference go away.
        for (auto& h : hilos) h.join();
    } else {
        for (std::size_t i = 0; i < elegidas.size(); ++i) una(i);
    }
    imprimir(filas, segundos);
    // The table is printed first, so one failed condition still leaves the other rows visible; the
    // exit status then reports the failure.
    for (const auto& f : filas)
        if (!f.error.isEmpty()) return 1;
    return 0;
}
