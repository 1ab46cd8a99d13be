// The logbook tab, shown offscreen, on generated logbooks of 100 000 and 1 000 000
// contacts (the second is the first ten times): the time until the whole list is in,
// the longest the interface thread was held by one step meanwhile, filter keystrokes, and
// the ADIF export of every contact (time, peak memory, the longest gap between heartbeats of
// the interface thread) beside the sqlite3 program writing the same bytes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "../logbook/libro_prueba.h"
#include "core/config.h"
#include "core/core.h"
#include "core/credenciales.h"
#include "core/logbook/logbook.h"
#include "lang/textos.h"
#include "ui/tabs/logbook.h"

namespace {

constexpr int BASE = 100000;

QTemporaryDir& carpeta() {
    static QTemporaryDir dir;
    return dir;
}

// The logbook of `contactos` contacts, made once per run; empty when it could not be.
QString libro(int contactos) {
    static std::map<int, QString> hechos;
    if (const auto it = hechos.find(contactos); it != hechos.end()) return it->second;
    const QString ruta =
        QDir(carpeta().path()).filePath(QStringLiteral("libro_%1.db3").arg(contactos));
    const bool ok = logbook::crear(ruta).ok() &&
                    bd::capturar([&] {
                        bd::Conexion con(ruta, bd::Apertura::existente);
                        bd::Transaccion t(con);
                        libro_prueba::insertar_contactos(con, BASE, contactos / BASE);
                        t.confirmar();
                    }).ok();
    return hechos[contactos] = ok ? ruta : QString();
}

Config& ajustes() {
    static Config cfg(QDir(carpeta().path()).filePath(QStringLiteral("config.ini")),
                      credenciales_en_memoria());
    static const bool hecho = [] {
        cfg.set(&Ajustes::my_call, QStringLiteral("EA1XYZ"));
        return true;
    }();
    (void)hecho;
    return cfg;
}

// Where the export writes: what the save dialog answers.
QString destino_adif() {
    return QDir(carpeta().path()).filePath(QStringLiteral("export.adi"));
}

std::unique_ptr<LogbookTab> pestana() {
    LogbookTab::Servicios s;
    s.toast = [](const QString&, const QString&) {};
    s.en_thread = [](std::function<Evento()>) {};
    // The tab takes the real boxes when no question is answered: start from them.
    s.cuadros = cuadros_qt();
    s.cuadros.guardar_archivo = [](QWidget*, const QString&, const QString&, const QString&, bool) {
        return destino_adif();
    };
    s.cuadros.error = [](QWidget*, const QString&, const QString& texto) {
        std::fprintf(stderr, "error box: %s\n", qPrintable(texto));
    };
    auto tab = std::make_unique<LogbookTab>(ajustes(), lang::english, std::move(s));
    tab->resize(1000, 700);
    tab->show();
    return tab;
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Whether pages are still to come; a tab that loads at once never has any (so the same
// benchmark measures an earlier build too).
template <class T>
bool cargando(const T& tab) {
    if constexpr (requires { tab.cargando(); }) return tab.cargando();
    return false;
}

// Whether the tab still works on the store; an earlier build did all of it at once.
template <class T>
bool ocupado(const T& tab) {
    if constexpr (requires { tab.ocupado(); }) return tab.ocupado();
    return false;
}

// Runs `empezar` from the event loop and turns the loop until `listo`, with a heartbeat
// every 10 ms on the interface thread; the longest gap between two beats, in ms.
template <class F, class G>
double con_latido(F&& empezar, G&& listo) {
    QEventLoop bucle;
    QTimer latido;
    latido.setInterval(10);
    QElapsedTimer reloj;
    qint64 ultimo = 0;
    double peor = 0;
    QObject::connect(&latido, &QTimer::timeout, [&] {
        const qint64 ahora = reloj.nsecsElapsed();
        peor = std::max(peor, double(ahora - ultimo) / 1e6);
        ultimo = ahora;
        if (listo()) bucle.quit();
    });
    QTimer::singleShot(0, [&] {
        empezar();
        const qint64 ahora = reloj.nsecsElapsed();
        peor = std::max(peor, double(ahora - ultimo) / 1e6);
        ultimo = ahora;
    });
    reloj.start();
    latido.start();
    bucle.exec();
    return peor;
}

// Memory of the process from /proc, in MB: its resident set now or its peak since the last
// reset.
double memoria_mb(const char* campo, const QString& estado = QStringLiteral("/proc/self/status")) {
    QFile f(estado);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& l : f.readAll().split('\n')) {
        if (l.startsWith(campo))
            return l.mid(qsizetype(std::strlen(campo))).trimmed().split(' ')[0].toDouble() / 1024;
    }
    return 0;
}
void reiniciar_pico() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// Runs the event loop until the list is complete; the longest single pass, in ms.
double hasta_completa(LogbookTab& tab) {
    double peor = 0;
    do {
        QElapsedTimer paso;
        paso.start();
        QCoreApplication::processEvents();
        peor = std::max(peor, ms(paso));
    } while (cargando(tab));
    return peor;
}

void BM_abrir(benchmark::State& state) {
    const QString ruta = libro(int(state.range(0)));
    if (ruta.isEmpty() || !logbook::usar_libro(ruta).ok()) return state.SkipWithError("no logbook");
    double peor = 0;
    for (auto _ : state) {
        QElapsedTimer total;
        total.start();
        QElapsedTimer paso;
        paso.start();
        auto tab = pestana();
        peor = std::max(peor, ms(paso));
        peor = std::max(peor, hasta_completa(*tab));
        state.SetIterationTime(ms(total) / 1e3);
        if (tab->registro()->model()->rowCount() != state.range(0))
            return state.SkipWithError("rows missing");
        state.PauseTiming();
        tab.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["max_step_ms"] = peor;
}
BENCHMARK(BM_abrir)->Arg(BASE)->Arg(10 * BASE)->UseManualTime()->Unit(benchmark::kMillisecond);

// Typing into a filter field and taking it back, one keystroke an iteration, with the
// repaint that follows; the median and the worst keystroke.
void teclas(benchmark::State& state, const char* campo, QStringList textos) {
    const QString ruta = libro(int(state.range(0)));
    if (ruta.isEmpty() || !logbook::usar_libro(ruta).ok()) return state.SkipWithError("no logbook");
    auto tab = pestana();
    hasta_completa(*tab);
    auto* filtro = tab->findChild<QLineEdit*>(QLatin1String(campo));
    if (!filtro) return state.SkipWithError("no filter field");
    std::vector<double> tiempos;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        filtro->setText(textos[i++ % textos.size()]);
        QCoreApplication::processEvents();
        tiempos.push_back(ms(t));
        state.SetIterationTime(tiempos.back() / 1e3);
    }
    if (tiempos.empty()) return;
    std::sort(tiempos.begin(), tiempos.end());
    const size_t n = tiempos.size();
    state.counters["median_keystroke_ms"] =
        n % 2 ? tiempos[n / 2] : (tiempos[n / 2 - 1] + tiempos[n / 2]) / 2;
    state.counters["max_keystroke_ms"] = tiempos.back();
    state.counters["rows_in_view"] = tab->registro()->model()->rowCount();
}

void BM_tecla_indicativo(benchmark::State& state) {
    teclas(state, "filtro_call", {"L", "LU", "LU1", "LU12", "LU1", "LU", "L", ""});
}
BENCHMARK(BM_tecla_indicativo)
    ->Arg(BASE)
    ->Arg(10 * BASE)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_tecla_nombre(benchmark::State& state) {
    teclas(state, "filtro_name", {"j", "jo", "jos", "jose", "jos", "jo", "j", ""});
}
BENCHMARK(BM_tecla_nombre)
    ->Arg(BASE)
    ->Arg(10 * BASE)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_exportar_adif(benchmark::State& state) {
    const QString ruta = libro(int(state.range(0)));
    if (ruta.isEmpty() || !logbook::usar_libro(ruta).ok()) return state.SkipWithError("no logbook");
    auto tab = pestana();
    hasta_completa(*tab);
    QPushButton* adif = nullptr;
    for (auto* b : tab->findChildren<QPushButton*>()) {
        if (b->text() == QLatin1String("ADIF")) adif = b;
    }
    if (!adif) return state.SkipWithError("no ADIF button");
    double peor = 0, pico = 0;
    for (auto _ : state) {
        QFile::remove(destino_adif());
        QCoreApplication::processEvents();
        reiniciar_pico();
        const double antes = memoria_mb("VmRSS:");
        QElapsedTimer total;
        total.start();
        peor = std::max(peor, con_latido([&] { adif->click(); }, [&] { return !ocupado(*tab); }));
        state.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
        pico = std::max(pico, memoria_mb("VmHWM:") - antes);
    }
    QFile hecho(destino_adif());
    qint64 lineas = 0;
    if (hecho.open(QIODevice::ReadOnly)) {
        while (!hecho.atEnd()) lineas += hecho.read(1 << 20).count('\n');
    }
    if (lineas != state.range(0)) return state.SkipWithError("the file lacks contacts");
    state.counters["peak_rss_growth_mb"] = pico;
    state.counters["max_heartbeat_gap_ms"] = peor;
    state.counters["file_mb"] = double(hecho.size()) / 1e6;
}
BENCHMARK(BM_exportar_adif)
    ->Arg(BASE)
    ->Arg(10 * BASE)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same file written by the sqlite3 program from one query; checked byte for byte
// against the program's export of the same logbook.
const char* const ADIF_SQL = R"sql(.output %1
SELECT '<station_callsign:6>EA1XYZ'
 || '<call:' || length(trim(ifnull(callsign, ''))) || '>' || trim(ifnull(callsign, ''))
 || '<qso_date:' || length(d) || '>' || substr(d, 5) || substr(d, 3, 2) || substr(d, 1, 2)
 || '<time_on:' || length(t) || '>' || t
 || '<band:' || length(trim(ifnull(band, ''))) || '>' || trim(ifnull(band, ''))
 || '<freq:' || length(trim(ifnull(frecuency, ''))) || '>' || trim(ifnull(frecuency, ''))
 || '<mode:' || length(m) || '>' || m
 || '<rst_rcvd:2>59<rst_sent:2>59<tx_pwr:1>5'
 || '<comment:' || length(trim(ifnull(comment, ''))) || '>' || trim(ifnull(comment, ''))
 || '<eor>'
FROM (SELECT *, replace(trim(ifnull(date, '')), '/', '') AS d,
             replace(trim(ifnull(time, '')), ':', '') AS t,
             CASE WHEN ifnull(mode, '') = '' THEN 'DIGITALVOICE' ELSE trim(mode) END AS m
      FROM log ORDER BY id);
)sql";

bool iguales(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 20) != fb.read(1 << 20)) return false;
    }
    return true;
}

void BM_sqlite3_escribe_el_mismo_adif(benchmark::State& state) {
    const QString ruta = libro(int(state.range(0)));
    if (ruta.isEmpty()) return state.SkipWithError("no logbook");
    const QString salida = QDir(carpeta().path()).filePath(QStringLiteral("sqlite3.adi"));
    const QByteArray script = QString::fromLatin1(ADIF_SQL).arg(salida).toUtf8();
    double pico = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), ruta});
        p.write(script);
        p.closeWriteChannel();
        // Its own peak, read while it runs: the system's count for a child includes the
        // copy of this process it was forked from, before it became sqlite3.
        const QString estado = QStringLiteral("/proc/%1/status").arg(p.processId());
        while (p.state() != QProcess::NotRunning && !p.waitForFinished(10)) {
            pico = std::max(pico, memoria_mb("VmHWM:", estado));
            if (t.elapsed() > 600000) return state.SkipWithError("sqlite3 took too long");
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return state.SkipWithError("sqlite3");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["peak_rss_mb"] = pico;
    // Our export of the same logbook, for the comparison.
    if (!logbook::usar_libro(ruta).ok()) return state.SkipWithError("no logbook");
    auto tab = pestana();
    hasta_completa(*tab);
    for (auto* b : tab->findChildren<QPushButton*>()) {
        if (b->text() == QLatin1String("ADIF"))
            con_latido([&] { b->click(); }, [&] { return !ocupado(*tab); });
    }
    if (!iguales(salida, destino_adif())) state.SkipWithError("the two files differ");
}
BENCHMARK(BM_sqlite3_escribe_el_mismo_adif)
    ->Arg(BASE)
    ->Arg(10 * BASE)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DRAVIK_BASE_DIR", carpeta().path().toUtf8());
    core::iniciar(nullptr);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
