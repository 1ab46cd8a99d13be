// Received datagrams come from the network: any bytes must parse without a fault, and
// what the parser hands on must keep its promises.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/dravik/datagramas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const char> datos(reinterpret_cast<const char*>(data), size);
    const auto r = datagrama::interpretar(datos);
    if (const auto* voz = std::get_if<datagrama::Dpcm>(&r)) {
        if (size < datagrama::LARGO_CABECERA) std::abort();
        if (voz->audio && voz->audio->size() != datagrama::LARGO_AUDIO) std::abort();
        if (voz->callsign.contains(QLatin1Char('-'))) std::abort();
        if (voz->callsign.size() > 8) std::abort();  // never more than its 8 bytes
        if (voz->tipo < 0 || voz->tipo > 255 || voz->sesion < 0 || voz->sesion > 255) std::abort();
    } else if (const auto* refu = std::get_if<datagrama::Refu>(&r)) {
        if (refu->razon < 0 || refu->razon > 255) std::abort();
    }
    return 0;
}
