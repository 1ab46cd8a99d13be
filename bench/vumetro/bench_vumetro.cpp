// One repaint of the level meter as it runs while voice is heard: a new reading every
// 33 ms, painted into an image the size of the meter in the window, in the opaque format
// of the window's backing store on a 24-bit screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cmath>

#include "ui/vumetro.h"

namespace {

void BM_repintar(benchmark::State& state) {
    double t = 0;
    Vumetro v(nullptr, [&t] { return t; });
    v.resize(static_cast<int>(state.range(0)), 38);
    QImage imagen(v.size(), QImage::Format_RGB32);
    int i = 0;
    for (auto _ : state) {
        t += 0.033;
        // Speech-like: the level wanders over 30 dB, peaks 8 dB above it.
        const double db = -35.0 + 15.0 * std::sin(i++ * 0.7);
        const double rms = 32768.0 * std::pow(10.0, db / 20.0);
        v.actualizar(rms, rms * 2.5);
        v.render(&imagen);
        benchmark::DoNotOptimize(imagen.constBits());
    }
}
BENCHMARK(BM_repintar)->Arg(400)->Arg(900)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
