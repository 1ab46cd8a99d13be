#pragma once
// Records what the private daemon's null sink plays, from its monitor, with pw-record.
#include <chrono>

#include "support/pipewire/servidor.h"
#include "support/pulse/grabador.h"

namespace pipewire_prueba {

class Grabacion : public pulse_prueba::Grabador {
public:
    // Starts recording the sink at once, interleaved s16 at the sink's own format. A zero
    // `latencia` is pw-record's own default, as an operator's recorder would ask.
    explicit Grabacion(const Servidor& servidor,
                       std::chrono::milliseconds latencia = std::chrono::milliseconds(0));
};

}  // namespace pipewire_prueba
