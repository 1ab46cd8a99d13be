/*
 * Builds the pw-record command line for the private daemon's sink and hands it to the shared
 * recorder.
 */
#include "support/pipewire/grabacion.h"

#include <QFile>
#include <string>
#include <vector>

namespace pipewire_prueba {

namespace {

std::vector<std::string> orden_pw_record(const Servidor& servidor,
                                         std::chrono::milliseconds latencia) {
    // A capture stream aimed at a sink is linked to its monitor.
    std::vector<std::string> orden{"pw-record",
                                   "--target",
                                   QFile::encodeName(servidor.sumidero()).toStdString(),
                                   "-P",
                                   "{ stream.capture.sink = true }",
                                   "--rate=" + std::to_string(Servidor::RATE),
                                   "--channels=" + std::to_string(Servidor::CANALES),
                                   "--format=s16"};
    // A zero latency adds no option at all, which leaves the choice to pw-record.
    if (latencia.count() > 0)
        orden.push_back("--latency=" + std::to_string(latencia.count()) + "ms");
    // The dash stands where a file name would, and makes pw-record write its samples to standard
    // output.
    orden.push_back("-");
    return orden;
}

}  // namespace

// The rate and channel count given to the base are the constants used in the command, so both
// sides agree on the sample layout.
Grabacion::Grabacion(const Servidor& servidor, std::chrono::milliseconds latencia)
    : Grabador(orden_pw_record(servidor, latencia), servidor.entorno_cliente(), Servidor::RATE,
               Servidor::CANALES) {}

}  // namespace pipewire_prueba
