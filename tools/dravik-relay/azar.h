#pragma once
// What the relay does to each datagram, drawn from a seeded generator: the same seed and
// conditions give the same fates on every machine (no standard distributions, whose
// results differ between libraries).
#include <cstdint>
#include <optional>

namespace relay {

struct Condiciones {
    double retardo_ms = 0;           // base delay of every impaired datagram
    double jitter_ms = 0;            // extra delay, uniform from 0 to this
    double pareto_escala_ms = 0;     // extra delay from a Pareto law of this scale (0: off)
    double pareto_forma = 1.5;       // and this shape
    double jitter_maximo_ms = 2000;  // no extra delay beyond this
    bool en_orden = false;           // a datagram never overtakes an earlier one
    double perdida = 0;              // probability of losing a datagram on its own
    double rafaga = 0;               // probability that a burst of losses starts here
    double rafaga_largo = 3;         // mean length of a burst, in datagrams
    double reorden = 0;              // probability of holding a datagram back
    double reorden_ms = 50;          // by this much
    double duplicado = 0;            // probability of sending a datagram twice
    double duplicado_ms = 0;         // the copy this much after the original
    double deriva_ppm = 0;           // the sender's clock: +500 runs 500 ppm fast
    bool sin_fin = false;            // every end-of-over frame is lost
    bool todo = false;               // impair every datagram, not only voice frames
    std::uint64_t semilla = 1;
};

// The fate of one datagram.
struct Destino {
    bool perdido = false;
    double extra_ms = 0;             // delay beyond the base and the clock
    bool retenido = false;           // held back to be reordered
    std::optional<double> copia_ms;  // a duplicate this much after the original
};

class Azar {
public:
    explicit Azar(const Condiciones& c);
    // Draws the same number of values whatever the conditions, so switching one
    // impairment on leaves the others' choices as they were.
    Destino siguiente(bool es_fin);

private:
    double uniforme();

    Condiciones c_;
    std::uint64_t estado_;
    int rafaga_restante_ = 0;
};

}  // namespace relay
