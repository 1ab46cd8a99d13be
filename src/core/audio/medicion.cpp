/*
 * Packs both maxima into one 64-bit atomic, so that a reading takes and resets them in a single
 * exchange.
 */
#include "core/audio/medicion.h"

#include <algorithm>

#include "core/audio/audio.h"

namespace {
constexpr std::uint64_t BAJA = 0xffffffffu;
}

void Medicion::medir(std::span<const std::int16_t> frame) {
    const auto valor_rms = static_cast<std::uint64_t>(audio::rms(frame));
    const auto valor_pico = static_cast<std::uint64_t>(audio::pico(frame));
    std::uint64_t actual = par_.load(std::memory_order_relaxed);
    std::uint64_t nuevo;
    // A failed exchange reloads `actual` and the maxima are worked out again. Stored (300, 900)
    // with a frame of (200, 1200) gives (300, 1200); a frame that raises neither value writes
    // nothing.
    do {
        nuevo = (std::max(actual >> 32, valor_rms) << 32) | std::max(actual & BAJA, valor_pico);
    } while (nuevo != actual &&
             !par_.compare_exchange_weak(actual, nuevo, std::memory_order_relaxed));
}

std::pair<int, int> Medicion::leer() {
    const std::uint64_t par = par_.exchange(0, std::memory_order_relaxed);
    return {static_cast<int>(par >> 32), static_cast<int>(par & BAJA)};
}
