/*
 * Builds the benchmark's cases in a fixed order: each starts from default relay settings and,
 * apart from the ideal one, gets a single kind of disturbance, so a result can be put down to it.
 */
#include "condiciones.h"

namespace playout {

std::vector<Condicion> condiciones() {
    std::vector<Condicion> c;
    const auto con = [&](const char* nombre, auto cambiar, double ppm = 0) {
        Condicion k{QString::fromLatin1(nombre), {}, ppm};
        k.red.semilla = 24;
        // Set before `cambiar` runs, so the cases share one seed unless one replaces it.
        cambiar(k.red);
        c.push_back(k);
    };
    con("ideal", [](relay::Condiciones&) {});
    con("jitter 0-80 ms", [](relay::Condiciones& r) { r.jitter_ms = 80; });
    con("jitter 0-40 ms", [](relay::Condiciones& r) { r.jitter_ms = 40; });
    con("loss 1 %", [](relay::Condiciones& r) { r.perdida = 0.01; });
    con("duplicates 1 %", [](relay::Condiciones& r) {
        r.duplicado = 0.01;
        r.duplicado_ms = 1;
    });
    con("reorder 2 %", [](relay::Condiciones& r) {
        r.reorden = 0.02;
        r.reorden_ms = 50;
    });
    // Pareto of shape 1.5 and scale 16.7 ms: its 99th percentile is 16.7 * 100^(1/1.5).
    con("pareto p99 360 ms", [](relay::Condiciones& r) {
        r.pareto_escala_ms = 16.7;
        r.pareto_forma = 1.5;
        r.jitter_maximo_ms = 2000;
    });
    // The network stays ideal and only the clock drifts: one frame per 20 ms / 1.0005, about 19.99
    // ms.
    con(
        "sender +500 ppm", [](relay::Condiciones&) {}, 500);
    con("end frame lost", [](relay::Condiciones& r) { r.sin_fin = true; });
    return c;
}

}  // namespace playout
