/*
 * Counts lines against a window that rolls over lazily, on whichever call first arrives a second
 * or more after it began.
 */
#include "core/aprs/cuota.h"

#include <utility>

namespace aprs {

void Cuota::avanzar(Instante ahora) {
    if (ahora - inicio_ < std::chrono::seconds(1)) return;
    inicio_ = ahora;
    en_ventana_ = 0;
    // Added rather than assigned, since earlier windows may still be unreported.
    por_informar_ += std::exchange(omitidos_, 0);
}

bool Cuota::admitir(Instante ahora) {
    avanzar(ahora);
    if (en_ventana_ < por_segundo_) {
        ++en_ventana_;
        return true;
    }
    ++omitidos_;
    return false;
}

int Cuota::omitidos(Instante ahora) {
    avanzar(ahora);
    return std::exchange(por_informar_, 0);
}

}  // namespace aprs
