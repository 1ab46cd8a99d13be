#pragma once
// What a recording of the marked signal shows: which frames were heard, in what order,
// how often, the silences inside the over, the sound that was no frame of the signal
// (concealment), and latency against the time each frame was sent.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "support/senal/senal_marcada.h"

namespace pulse_prueba {

struct Analisis {
    std::vector<senal::Oido> oidos;  // every marked frame heard, in order
    std::size_t distintos = 0;       // frames heard at least once
    std::size_t repetidos = 0;       // copies heard beyond the first
    std::size_t desordenados = 0;    // heard after a frame sent later
    std::size_t ocultados = 0;       // 20 ms of sound inside the over that is no frame sent
    std::size_t huecos = 0;          // silences inside the over
    double ms_huecos = 0;
    double segundos_sonando = 0;       // sound anywhere in the recording
    std::size_t desde = 0, hasta = 0;  // the over: first marked frame to the end of the last
};

struct Umbrales {
    int silencio = 64;              // a sample this quiet or quieter is silence
    std::size_t hueco_minimo = 80;  // samples of silence that make a gap (10 ms)
    int rate = 8000;
};

Analisis analizar(std::span<const std::int16_t> grabacion, const Umbrales& u = {});

// Where `patron` occurs exactly in `grabacion` (not overlapping).
std::vector<std::size_t> buscar_patron(std::span<const std::int16_t> grabacion,
                                       std::span<const std::int16_t> patron);

struct Latencia {
    double primera = 0;  // ms, of the first frame heard
    double inicio = 0;   // median over the first second heard
    double fin = 0;      // median over the last second heard
    double maxima = 0;
};
// Heard time (`ms_de` of the frame's first sample) less sent time (`enviado` of its
// number; frames without a sent time are left out). Nothing when no frame counts.
std::optional<Latencia> latencia(
    const std::vector<senal::Oido>& oidos, const std::function<double(std::size_t)>& ms_de,
    const std::function<std::optional<double>(std::uint32_t)>& enviado);

}  // namespace pulse_prueba
