// The receive path's per-frame cost, and device look-up on the test ALSA devices.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cmath>
#include <vector>

#include "core/audio/agc.h"
#include "core/audio/audio.h"
#include "core/audio/medicion.h"
#include "support/alsa/configuracion_alsa.h"

namespace {

std::vector<std::int16_t> voz() {
    std::vector<std::int16_t> frame(audio::CHUNK);
    unsigned ruido = 12345;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        ruido = ruido * 1103515245u + 12345u;
        const double s = 3000.0 * std::sin(0.35 * static_cast<double>(i)) + (ruido >> 20) % 400;
        frame[i] = static_cast<std::int16_t>(s);
    }
    return frame;
}

// What the receive thread does with each 20 ms frame: measure it, then the gain.
void BM_MedirYProcesar(benchmark::State& state) {
    const auto original = voz();
    auto frame = original;
    Medicion medicion;
    AGC agc;
    agc.estacion("LU1ABC");
    for (auto _ : state) {
        frame = original;
        medicion.medir(frame);
        agc.procesar(frame);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(medicion.leer());
}
BENCHMARK(BM_MedirYProcesar);

// Twenty devices on the test configuration.
struct Dispositivos {
    Dispositivos() : conf(dir.path()) {
        QStringList nombres;
        for (int i = 0; i < 20; ++i) nombres << QStringLiteral("dravik_%1").arg(i);
        conf.usar(nombres);
        audio::refrescar();
    }
    QTemporaryDir dir;
    alsa_prueba::Configuracion conf;
};

Dispositivos& dispositivos() {
    static Dispositivos d;
    return d;
}

void BM_ListarDispositivos(benchmark::State& state) {
    dispositivos();
    for (auto _ : state) benchmark::DoNotOptimize(audio::listar_dispositivos(false));
}
BENCHMARK(BM_ListarDispositivos);

// A saved device whose index moved and whose name is found only in the second pass.
void BM_Buscar(benchmark::State& state) {
    dispositivos();
    for (auto _ : state) benchmark::DoNotOptimize(audio::buscar("3:dravik_19", false));
}
BENCHMARK(BM_Buscar);

// The cost of seeing plugged-in devices: re-initialisation and a fresh list.
void BM_RefrescarYListar(benchmark::State& state) {
    dispositivos();
    for (auto _ : state) {
        audio::refrescar();
        benchmark::DoNotOptimize(audio::listar_dispositivos(false));
    }
}
BENCHMARK(BM_RefrescarYListar)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
