/*
 * Formats the voice buffer's figures for the level meter's tooltip, with the delay rounded to a
 * whole number.
 */
#include "ui/ayuda_voz.h"

#include <cmath>

#include "lang/formato.h"
#include "ui/vumetro.h"

namespace ayuda_voz {

QString texto(const lang::Textos& L, const voz::Cifras& cifras) {
    return lang::formato(L.BUFFER_VOZ_TOOLTIP, QString::number(std::lround(cifras.retardo)),
                         QString::number(cifras.ocultos), QString::number(cifras.tardios));
}

void enlazar(Vumetro& medidor, const lang::Textos& L, std::function<voz::Cifras()> cifras) {
    // L is held by reference, so it must outlive the meter's tooltip.
    medidor.set_ayuda([&L, cifras = std::move(cifras)] { return texto(L, cifras()); });
}

}  // namespace ayuda_voz
