/*
 * Turns a seeded stream of uniform numbers into a fate for each datagram: lost, delayed, held back
 * or copied. The generator state and the rest of a running loss burst carry over between calls, so
 * the order of calls matters.
 */
#include "azar.h"

#include <algorithm>
#include <cmath>

namespace relay {

Azar::Azar(const Condiciones& c) : c_(c), estado_(c.semilla) {}

// splitmix64: small and fast, and the same numbers from a seed on every machine.
double Azar::uniforme() {
    std::uint64_t z = (estado_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return double(z >> 11) * 0x1.0p-53;
}

Destino Azar::siguiente(bool es_fin) {
    const double u_perdida = uniforme(), u_rafaga = uniforme(), u_largo = uniforme(),
                 u_jitter = uniforme(), u_pareto = uniforme(), u_reorden = uniforme(),
                 u_copia = uniforme();
    Destino d;
    if (rafaga_restante_ > 0) {
        --rafaga_restante_;
        d.perdido = true;
    } else if (u_rafaga < c_.rafaga) {
        // Geometric length with the given mean, this datagram included.
        const double p = 1.0 / std::max(1.0, c_.rafaga_largo);
        // Inverts the geometric distribution: with mean 3, p is 1/3, and a draw of 0.5 gives 1 +
        // floor(1.71) = 2 datagrams.
        const int largo = p >= 1.0 ? 1 : 1 + int(std::floor(std::log1p(-u_largo) / std::log1p(-p)));
        rafaga_restante_ = largo - 1;
        d.perdido = true;
    }
    if (u_perdida < c_.perdida || (es_fin && c_.sin_fin)) d.perdido = true;

    double extra = c_.jitter_ms * u_jitter;
    // Inverts the Pareto law, adding at least the scale: scale 10, shape 1.5 and a draw of 0.875
    // add 40 ms.
    if (c_.pareto_escala_ms > 0)
        extra += c_.pareto_escala_ms * std::pow(1.0 - u_pareto, -1.0 / c_.pareto_forma);
    d.extra_ms = std::min(extra, c_.jitter_maximo_ms);
    if (u_reorden < c_.reorden) {
        d.retenido = true;
        // Added after the cap above, so a held datagram can exceed jitter_maximo_ms.
        d.extra_ms += c_.reorden_ms;
    }
    if (u_copia < c_.duplicado) d.copia_ms = c_.duplicado_ms;
    return d;
}

}  // namespace relay
