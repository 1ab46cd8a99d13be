#include "core/aprs/repetidos.h"

namespace aprs {

bool Repetidos::repetido(const QString& origen, const QString& numero, const QString& texto,
                         Instante ahora) {
    // An entry as old as the window no longer decides anything. One from the future (the
    // clock was set back) still holds.
    std::erase_if(vistos_, [&](const auto& e) { return ahora - e.second >= ventana_; });
    return !vistos_.try_emplace({origen, numero, texto}, ahora).second;
}

}  // namespace aprs
