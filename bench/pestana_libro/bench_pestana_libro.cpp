// The logbook tab, shown offscreen, on generated logbooks of 100 000 and 1 000 000
// contacts (the second is the first ten times): the time until the whole list is in,
// the longest the interface thread was held by one step meanwhile, and filter keystrokes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>
#include <map>
#include <memory>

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
    const QString ruta = QDir(carpeta().path()).filePath(QStringLiteral("libro_%1.db3").arg(contactos));
    const bool ok = logbook::crear(ruta).ok() && bd::capturar([&] {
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
    return cfg;
}

std::unique_ptr<LogbookTab> pestana() {
    LogbookTab::Servicios s;
    s.toast = [](const QString&, const QString&) {};
    s.en_thread = [](std::function<Evento()>) {};
    auto tab = std::make_unique<LogbookTab>(ajustes(), lang::english, std::move(s));
    tab->resize(1000, 700);
    tab->show();
    return tab;
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Whether pages are still to come; a tab that loads at once never has any (so the same
// benchmark measures an earlier build too).
template <class T>
bool cargando(const T& tab) {
    if constexpr (requires { tab.cargando(); }) return tab.cargando();
    return false;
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
// repaint that follows.
void teclas(benchmark::State& state, const char* campo, QStringList textos) {
    const QString ruta = libro(int(state.range(0)));
    if (ruta.isEmpty() || !logbook::usar_libro(ruta).ok()) return state.SkipWithError("no logbook");
    auto tab = pestana();
    hasta_completa(*tab);
    auto* filtro = tab->findChild<QLineEdit*>(QLatin1String(campo));
    if (!filtro) return state.SkipWithError("no filter field");
    double peor = 0;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        filtro->setText(textos[i++ % textos.size()]);
        QCoreApplication::processEvents();
        peor = std::max(peor, ms(t));
        state.SetIterationTime(ms(t) / 1e3);
    }
    state.counters["max_keystroke_ms"] = peor;
    state.counters["rows_in_view"] = tab->registro()->model()->rowCount();
}

void BM_tecla_indicativo(benchmark::State& state) {
    teclas(state, "filtro_call", {"L", "LU", "LU1", "LU12", "LU1", "LU", "L", ""});
}
BENCHMARK(BM_tecla_indicativo)->Arg(BASE)->Arg(10 * BASE)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_tecla_nombre(benchmark::State& state) {
    teclas(state, "filtro_name", {"j", "jo", "jos", "jose", "jos", "jo", "j", ""});
}
BENCHMARK(BM_tecla_nombre)->Arg(BASE)->Arg(10 * BASE)->UseManualTime()->Unit(benchmark::kMillisecond);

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
