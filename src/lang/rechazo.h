#pragma once
// The reason a master gave for refusing the station, in the operator's language.
#include <QString>

#include "lang/textos.h"

namespace lang {

// `razon` as the refusal carried it: 1 incorrect code, 2 user code, 3 a newer version
// needed; any other code is an unknown refusal.
QString motivo_rechazo(const Textos& L, int razon);

}  // namespace lang
