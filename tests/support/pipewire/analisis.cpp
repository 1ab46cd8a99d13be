/*
 * Measures sound in a recording by marking each millisecond as sounding or silent and adding up
 * the sounding ones until a long enough silence closes the stretch.
 */
#include "support/pipewire/analisis.h"

#include <algorithm>
#include <cstdlib>

#include "support/pipewire/servidor.h"

namespace pipewire_prueba {

std::vector<double> sonido_por_tramo(std::span<const std::int16_t> g,
                                     std::chrono::milliseconds pausa) {
    constexpr int SILENCIO = 64;
    constexpr std::size_t MS = Servidor::RATE / 1000 * Servidor::CANALES;
    std::vector<double> salida;
    std::size_t sonoros = 0;
    long long callados = 0;
    for (std::size_t desde = 0; desde + MS <= g.size(); desde += MS) {
        const bool suena = std::any_of(g.begin() + long(desde), g.begin() + long(desde + MS),
                                       [](std::int16_t m) { return std::abs(int(m)) > SILENCIO; });
        if (suena) {
            ++sonoros;
            // With a `pausa` of 200 ms, 50 sounding milliseconds and then 199 silent ones leave
            // the stretch open; the 200th stores 0.05.
            callados = 0;
        } else if (sonoros > 0 && ++callados >= pausa.count()) {
            salida.push_back(double(sonoros) / 1000);
            sonoros = 0;
        }
    }
    if (sonoros > 0) salida.push_back(double(sonoros) / 1000);
    return salida;
}

}  // namespace pipewire_prueba
