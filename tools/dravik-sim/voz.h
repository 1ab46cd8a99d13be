#pragma once
// The audio of a simulated over: the station's phrase spoken by espeak-ng when it is
// installed, otherwise a short melody of its own so stations still sound apart.
#include <QString>
#include <vector>

#include "master_prueba.h"

namespace sim {

// Frames of 8000 Hz PCM; never empty.
std::vector<master_prueba::Frame> frames_de_voz(const QString& texto, const QString& voz,
                                                int semilla);

// Mono samples at `hz` to 8000 Hz frames, linear interpolation (espeak-ng speaks at 22050).
std::vector<master_prueba::Frame> a_frames(const std::vector<float>& muestras, int hz);

}  // namespace sim
