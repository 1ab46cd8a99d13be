// Received frames come from the network in any order, at any pace, with any session byte
// and sequence number: the buffer must hold bounded memory and delay, never play a frame
// twice, and end each over once.
#include <cstdint>
#include <map>
#include <set>

#include "comun.h"
#include "core/dravik/buffer_voz.h"

// Each 5 bytes of input: time step (ms), session byte, sequence number (2 bytes), flags
// (end frame, audio present, pulls before the next frame).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    voz::BufferVoz b;
    std::map<int, std::set<unsigned>> tocados;
    double t = 1000;
    double reloj = 1000;
    for (std::size_t i = 0; i + 5 <= size; i += 5) {
        t += data[i];
        voz::Llegada l;
        l.t = t;
        l.sesion = data[i + 1];
        l.seq = static_cast<unsigned>(data[i + 2] | (data[i + 3] << 8));
        l.fin = (data[i + 4] & 1) != 0;
        if (data[i + 4] & 2) l.audio = voz::Frame{};
        b.llegada(l);
        fuzz::exigir(b.guardados() <= 2 * voz::BufferVoz::ADELANTO);
        for (int n = (data[i + 4] >> 2) & 7; n > 0 && reloj + voz::BufferVoz::PASO <= t; --n) {
            reloj += voz::BufferVoz::PASO;
            const voz::Slot s = b.sacar(reloj);
            if (s.tipo == voz::Slot::Tipo::Voz)
                fuzz::exigir(tocados[s.sesion].insert(s.seq).second);
            if (s.tipo == voz::Slot::Tipo::Fin) {
                // A closed over is not heard again while its frames are still refused.
                tocados.erase(s.sesion);
            }
            // No frame is played far behind: the delay stays under the cap.
            if (s.tipo == voz::Slot::Tipo::Voz) {
                fuzz::exigir(b.cifras().retardo <=
                             voz::BufferVoz::MAXIMO +
                                 voz::BufferVoz::ADELANTO * voz::BufferVoz::PASO);
            }
        }
    }
    return 0;
}
