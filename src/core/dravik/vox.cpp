/*
 * Opens on a loud frame and closes after a run of quiet ones, which each loud frame restarts.
 */
#include "core/dravik/vox.h"

namespace vox {

Cambio Vox::frame(int rms, int umbral, int retardo) {
    if (rms > umbral) {
        restantes_ = retardo;
        const bool abre = estado_ == Estado::reposo;
        estado_ = Estado::activo;
        return abre ? Cambio::abre : Cambio::ninguno;
    }
    if (estado_ == Estado::reposo) return Cambio::ninguno;
    // With retardo 3 the count goes 2, 1, 0 and the third quiet frame closes; 0 or 1 closes on the
    // first.
    if (--restantes_ <= 0) {
        estado_ = Estado::reposo;
        return Cambio::cierra;
    }
    estado_ = Estado::retenido;
    return Cambio::ninguno;
}

}  // namespace vox
