#pragma once
// One over heard through one network condition: the test master plays a marked over
// through the relay to dravik-link, which plays into its own null sink of the private
// PulseAudio daemon; the recording says what was heard.
#include <QString>
#include <optional>

#include "condiciones.h"
#include "support/pulse/analisis.h"
#include "support/pulse/servidor.h"

namespace playout {

struct Fila {
    QString nombre;
    QString error;  // empty when the over was heard and measured
    std::size_t enviados = 0;
    pulse_prueba::Analisis analisis;
    std::optional<std::size_t> ocultados_link;  // from the link's own line, when it prints one
    std::optional<pulse_prueba::Latencia> latencia;
    double cpu_link = 0;   // % of one core while the over was received
    bool ventana = false;  // received by the window, which prints no events
    std::size_t pitidos = 0;
    std::size_t fin_qso = 0;
    std::size_t lineas_underrun = 0;  // on the link's standard error
};

struct Escena {
    const pulse_prueba::Servidor* pulse = nullptr;
    QString sumidero;
    int indice = 0;  // chooses the loopback addresses
    double segundos = 120;
    QString carpeta;
    bool guardar = false;  // keep the recording (grabacion.raw) beside the link's output
    bool ventana = false;  // the window (dravik_qt, offscreen) receives instead of the link
};

Fila correr(const Condicion& c, const Escena& e);

}  // namespace playout
