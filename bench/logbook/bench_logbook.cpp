// A logbook of 100 000 contacts and 500 active contests of 10 phrases each, read and
// decided on the way the program does it; the sqlite3 program printing the same columns
// is the yardstick for `registros`.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "core/concursos/concursos.h"
#include "core/core.h"
#include "core/logbook/adif.h"
#include "core/logbook/logbook.h"
#include "libro_prueba.h"

namespace {

constexpr int CONTACTOS = 100000;
constexpr int CONCURSOS = 500;
constexpr int FRASES = 10;
const char* const COLUMNAS =
    "SELECT callsign, name, date, time, band, comment, id, mode FROM log ORDER BY id;";

// A logbook kept over 23 years and the contests, in one transaction: one store call per
// phrase would cost a disk flush each.
bool llenar() {
    bd::Conexion con(logbook::DATABASE(), bd::Apertura::existente);
    bd::Transaccion t(con);
    libro_prueba::insertar_contactos(con, CONTACTOS);
    bd::Sentencia alta(con,
                       "INSERT INTO concursos (nombre, activo, inicio, fin, cupo, msg_duplicado) "
                       "VALUES (?1, 1, '', '2099-12-31 23:59', 0, 'DUP {CALL} {NRO}')");
    bd::Sentencia frase(con,
                        "INSERT INTO consignas (concurso, frase, respuesta, exacta) "
                        "VALUES (?1, ?2, 'OK {CALL} {NRO}', ?3)");
    for (int c = 0; c < CONCURSOS; ++c) {
        alta.bind(1, QStringLiteral("Concurso %1").arg(c)).ejecutar();
        alta.reiniciar();
        const qint64 id = con.ultimo_id();
        for (int f = 0; f < FRASES; ++f) {
            frase.bind(1, id).bind(2, QString::asprintf("CONCURSO %03d FRASE %d", c, f));
            frase.bind(3, f % 2 == 0).ejecutar();
            frase.reiniciar();
        }
    }
    t.confirmar();
    return true;
}

// The data folder, made once for the run.
bool preparar() {
    static QTemporaryDir dir;
    static const bool listo = [] {
        qputenv("DRAVIK_BASE_DIR", dir.path().toUtf8());
        core::iniciar(nullptr);
        return QDir(dir.path()).mkdir(QStringLiteral("DATABASE")) && logbook::crear().ok() &&
               concursos::crear().ok() && llenar();
    }();
    return listo;
}

void BM_registros(benchmark::State& state) {
    if (!preparar()) return state.SkipWithError("no data");
    for (auto _ : state) {
        auto filas = logbook::registros();
        if (!filas || filas->size() != CONTACTOS) return state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(filas);
    }
}
BENCHMARK(BM_registros)->Unit(benchmark::kMillisecond);

void BM_sqlite3_imprime_las_mismas_columnas(benchmark::State& state) {
    if (!preparar()) return state.SkipWithError("no data");
    auto cpu_hijos = [] {
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
               double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    };
    const double antes = cpu_hijos();
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("sqlite3"), {logbook::DATABASE(), QString::fromLatin1(COLUMNAS)});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return state.SkipWithError("sqlite3");
    }
    // The work is done by the child process: its CPU time, per run.
    state.counters["cpu_sqlite3_ms"] =
        benchmark::Counter((cpu_hijos() - antes) / double(state.iterations()));
}
BENCHMARK(BM_sqlite3_imprime_las_mismas_columnas)->Unit(benchmark::kMillisecond);

void BM_adif_de_todos(benchmark::State& state) {
    if (!preparar()) return state.SkipWithError("no data");
    for (auto _ : state) {
        auto texto = logbook::adif(QStringLiteral("EA1XYZ"));
        if (!texto || texto->count(QLatin1Char('\n')) != CONTACTOS)
            return state.SkipWithError("adif");
        benchmark::DoNotOptimize(texto);
    }
}
BENCHMARK(BM_adif_de_todos)->Unit(benchmark::kMillisecond);

// A message that no phrase takes: every row is looked at.
void BM_procesar_sin_coincidencia(benchmark::State& state) {
    if (!preparar()) return state.SkipWithError("no data");
    for (auto _ : state) {
        auto r = concursos::procesar("LU1ABC-7", "LU9XYZ", "NADA QUE VER", "LU9XYZ");
        if (!r || r->has_value()) return state.SkipWithError("procesar");
    }
}
BENCHMARK(BM_procesar_sin_coincidencia)->Unit(benchmark::kMillisecond);

// The last phrase of the last contest: logged once, then a duplicate each time.
void BM_procesar_ultima_frase(benchmark::State& state) {
    if (!preparar()) return state.SkipWithError("no data");
    const QString ultima = QString::asprintf("CONCURSO %03d FRASE %d", CONCURSOS - 1, FRASES - 1);
    for (auto _ : state) {
        auto r = concursos::procesar("LU1ABC-7", "LU9XYZ", ultima, "LU9XYZ");
        if (!r || !r->has_value()) return state.SkipWithError("procesar");
    }
}
BENCHMARK(BM_procesar_ultima_frase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
