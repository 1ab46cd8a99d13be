// Registry look-ups against a generated 300 000-row user.csv, side by side with grep over
// the same file, and the room filter over 2 000 rooms.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "core/core.h"
#include "core/servicios/lookup.h"
#include "core/servicios/servicios.h"

namespace {

// Made once per run, removed at exit.
struct Registro {
    QTemporaryDir dir;
    QString csv;
    // Stays false unless the whole generation succeeded; the look-up benchmarks test it and skip
    // themselves with an error.
    bool listo = false;

    Registro() {
        // Set before core::iniciar and before the path is asked for, so that anything they read
        // from this variable already points into the temporary folder.
        qputenv("DRAVIK_BASE_DIR", dir.path().toLocal8Bit());
        core::iniciar("");
        csv = lookup::USER_CSV();
        QDir().mkpath(QFileInfo(csv).absolutePath());
        // An unset and an empty variable are treated alike: both fall back to the path compiled
        // in.
        QString script = qEnvironmentVariable("DRAVIK_MAKE_REGISTRY");
        if (script.isEmpty()) script = QStringLiteral(DRAVIK_MAKE_REGISTRY_DEFAULT);
        // The command goes through a shell, so the quotes keep a path with spaces as one argument.
        const QByteArray orden =
            "python3 '" + script.toLocal8Bit() + "' '" + csv.toLocal8Bit() + "' 300000";
        // Checked from left to right: a missing script is never started, and a script that ends
        // with 0 but leaves no data still counts as a failure.
        listo = QFileInfo::exists(script) && std::system(orden.constData()) == 0 &&
                QFileInfo(csv).size() > 0;
        if (!listo) std::fprintf(stderr, "cannot make the registry with %s\n", qPrintable(script));
    }
};

// Built on the first call, not at program start, so a run filtered down to the room benchmarks
// does not pay for generating the file.
Registro& registro() {
    static Registro r;
    return r;
}

void BM_DatosCallMiss(benchmark::State& state) {
    if (!registro().listo) return state.SkipWithError("no registry");
    static int n = 0;  // across repetitions too: every call must be a miss
    for (auto _ : state) {
        // A callsign never asked before: a scan of the whole file each time.
        benchmark::DoNotOptimize(lookup::datos_call(QStringLiteral("QQ9Z%1").arg(n++)));
    }
    // Counting the file's size once per iteration gives a throughput that can be set directly
    // against that of grep.
    state.SetBytesProcessed(state.iterations() * QFileInfo(registro().csv).size());
}
BENCHMARK(BM_DatosCallMiss)->Unit(benchmark::kMillisecond);

void BM_GrepCountFixedMiss(benchmark::State& state) {
    if (!registro().listo) return state.SkipWithError("no registry");
    // The pattern has a letter where the generated call signs have digits, so the two benchmarks
    // search for different text. Each iteration also pays for starting a shell and grep.
    const QByteArray orden = "grep -c -F QQ9ZZZZ '" + registro().csv.toLocal8Bit() + "' >/dev/null";
    for (auto _ : state) {
        // grep exits 1 when nothing matched.
        if (std::system(orden.constData()) == -1) state.SkipWithError("grep did not run");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(registro().csv).size());
}
BENCHMARK(BM_GrepCountFixedMiss)->Unit(benchmark::kMillisecond);

void BM_DatosCallCachedHit(benchmark::State& state) {
    if (!registro().listo) return state.SkipWithError("no registry");
    const QString call = QStringLiteral("CALLSIGN");  // the header row: found at once
    // Asked once outside the timed loop, so the cost of a first look-up is not measured.
    lookup::datos_call(call);
    for (auto _ : state) benchmark::DoNotOptimize(lookup::datos_call(call));
}
BENCHMARK(BM_DatosCallCachedHit);

// The fixed seed gives the same rooms on every run, which keeps timings comparable. Names carry a
// space on either side, some rooms have an empty country, and about one in ten is "local".
std::vector<Sala> salas(int n) {
    QRandomGenerator rnd(2000);
    const QStringList paises = {"ar", "es", "br", "cl", "uy", "us", "de", "it", "fr", "mx", ""};
    std::vector<Sala> lista;
    for (int i = 0; i < n; ++i) {
        lista.push_back(
            {QStringLiteral(" sala%1 ").arg(rnd.bounded(100000)),
             paises[rnd.bounded(qsizetype(paises.size()))],
             rnd.bounded(10) == 0 ? QStringLiteral("local") : QStringLiteral("public")});
    }
    return lista;
}

void BM_FiltrarSalas(benchmark::State& state, const char* pais) {
    const auto lista = salas(2000);
    QStringList favoritos;
    // Takes every 40th room, from index 0 to 1960, so the list must hold at least 1961 rooms. The
    // names are trimmed, unlike those in the list.
    for (int i = 0; i < 50; ++i) favoritos << lista[size_t(i * 40)].room.trimmed();
    for (auto _ : state) {
        benchmark::DoNotOptimize(servicios::filtrar_salas(lista, QString::fromLatin1(pais),
                                                          favoritos, "BOOKMARKS", "QX9ZUL"));
    }
}
// The three cases share the same rooms and favourites; only the country argument differs.
BENCHMARK_CAPTURE(BM_FiltrarSalas, all_2000, "ALL")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FiltrarSalas, country_2000, "AR")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FiltrarSalas, bookmarks_2000, "BOOKMARKS")->Unit(benchmark::kMicrosecond);

void BM_Paises(benchmark::State& state) {
    // Built before the loop, so only the call to servicios::paises is timed.
    const auto lista = salas(2000);
    for (auto _ : state) benchmark::DoNotOptimize(servicios::paises(lista, "BOOKMARKS"));
}
BENCHMARK(BM_Paises)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
