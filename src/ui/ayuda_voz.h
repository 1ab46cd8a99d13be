#pragma once
// The receive buffer as the operator sees it: its delay and its counts of concealed and
// late frames, in the level meter's tooltip.
#include <QString>
#include <functional>

#include "core/dravik/buffer_voz.h"
#include "lang/textos.h"

class Vumetro;

namespace ayuda_voz {

QString texto(const lang::Textos& L, const voz::Cifras& cifras);

// The meter's tooltip reads `cifras` each time it is shown.
void enlazar(Vumetro& medidor, const lang::Textos& L, std::function<voz::Cifras()> cifras);

}  // namespace ayuda_voz
