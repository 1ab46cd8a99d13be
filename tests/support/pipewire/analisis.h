#pragma once
// What a recording of the sink shows when the exact samples cannot be compared (the daemon
// resamples to its own format): how much sound each stretch of it holds.
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace pipewire_prueba {

// The seconds of sound of each stretch of an interleaved stereo recording, stretches split
// wherever it is silent for `pausa`. Counted by the millisecond (one that holds any sound
// sounds), so the tone's zero crossings are not silence, and a silence inside a stretch (the
// device running dry) does not count as sound heard.
std::vector<double> sonido_por_tramo(std::span<const std::int16_t> grabacion,
                                     std::chrono::milliseconds pausa);

}  // namespace pipewire_prueba
