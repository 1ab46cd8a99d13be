/*
 * Builds numbered test frames and finds them again in recorded audio. A frame is computed from its
 * number alone, so the reader needs no stored copy: it decodes the number from the header, builds
 * that frame afresh and compares the samples. The search slides this reader along a recording, so
 * it finds bit-exact frames only; a change of volume hides them.
 */
#include "support/senal/senal_marcada.h"

#include <cmath>
#include <numbers>

namespace senal {

namespace {

constexpr std::array<std::int16_t, 4> MARCA{31281, -23630, 27437, -19991};
constexpr std::size_t CABECERA = MARCA.size() + 5;  // marker, 4 bytes of number, check

// A byte becomes 768 to 1023, so header samples stay above MAGNITUD_MINIMA even for byte 0.
std::int16_t byte_en_muestra(std::uint8_t b) {
    return static_cast<std::int16_t>(0x300 + b);
}

// Multiplying by 31 before mixing in each byte makes the order of the bytes count, not just their
// values.
std::uint8_t comprobacion(std::uint32_t indice) {
    std::uint8_t c = 0xA5;
    for (int i = 0; i < 4; ++i)
        c = static_cast<std::uint8_t>((c * 31) ^ ((indice >> (8 * i)) & 0xFF));
    return c;
}

}  // namespace

Frame frame_marcado(std::uint32_t indice) {
    Frame f{};
    std::size_t i = 0;
    for (const std::int16_t m : MARCA) f[i++] = m;
    for (int b = 0; b < 4; ++b)
        f[i++] = byte_en_muestra(static_cast<std::uint8_t>(indice >> (8 * b)));
    f[i++] = byte_en_muestra(comprobacion(indice));
    // 437 Hz over a 4000 offset (not a whole number of cycles in a frame, so no two frames are
    // alike): from 1000 to 7000, never silent.
    for (; i < MUESTRAS; ++i) {
        // Counted from the start of the signal, so the phase runs on: one frame advances it 437 *
        // 160 / 8000 = 8.74 cycles.
        const double n = double(indice) * MUESTRAS + double(i);
        f[i] = static_cast<std::int16_t>(
            4000.0 + 3000.0 * std::sin(2 * std::numbers::pi * 437.0 * n / 8000.0));
    }
    return f;
}

std::vector<Frame> frames_marcados(std::size_t cuantos, std::uint32_t primero) {
    std::vector<Frame> frames;
    frames.reserve(cuantos);
    for (std::size_t k = 0; k < cuantos; ++k)
        frames.push_back(frame_marcado(primero + static_cast<std::uint32_t>(k)));
    return frames;
}

std::optional<std::uint32_t> leer_frame(std::span<const std::int16_t> m) {
    if (m.size() < MUESTRAS) return std::nullopt;
    for (std::size_t i = 0; i < MARCA.size(); ++i)
        if (m[i] != MARCA[i]) return std::nullopt;
    std::uint32_t indice = 0;
    for (int b = 0; b < 4; ++b) {
        const int v = m[MARCA.size() + b] - 0x300;
        if (v < 0 || v > 0xFF) return std::nullopt;
        indice |= std::uint32_t(v) << (8 * b);
    }
    if (m[MARCA.size() + 4] != byte_en_muestra(comprobacion(indice))) return std::nullopt;
    const Frame esperado = frame_marcado(indice);
    for (std::size_t i = CABECERA; i < MUESTRAS; ++i)
        if (m[i] != esperado[i]) return std::nullopt;
    return indice;
}

std::vector<Oido> buscar_frames(std::span<const std::int16_t> g) {
    std::vector<Oido> oidos;
    std::size_t i = 0;
    while (i + MUESTRAS <= g.size()) {
        if (g[i] == MARCA[0]) {
            if (const auto indice = leer_frame(g.subspan(i, MUESTRAS))) {
                oidos.push_back({*indice, i});
                // A match skips its 160 samples; anything else moves one sample, so a frame after
                // a gap is found at any offset.
                i += MUESTRAS;
                continue;
            }
        }
        ++i;
    }
    return oidos;
}

}  // namespace senal
