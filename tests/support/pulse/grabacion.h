#pragma once
// Records what a null sink of the private daemon plays, from its monitor, with parec.
#include <QString>
#include <chrono>

#include "support/pulse/grabador.h"
#include "support/pulse/servidor.h"

namespace pulse_prueba {

class Grabacion : public Grabador {
public:
    // Starts recording the sink `sumidero` (its own format) at once. A short `latencia`
    // keeps the sink rendering in small blocks, which bounds the error of ms_de; zero is
    // parec's own default, as an operator's recorder (or nobody) would ask.
    Grabacion(const Servidor& servidor, const QString& sumidero,
              std::chrono::milliseconds latencia = std::chrono::milliseconds(10));

private:
    Grabacion(const Servidor& servidor, const Sumidero& formato,
              std::chrono::milliseconds latencia);
};

}  // namespace pulse_prueba
