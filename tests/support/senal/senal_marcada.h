#pragma once
// A voice-like signal in which every 20 ms frame can be told apart in a recording: each
// frame opens with a fixed marker and its number, and the rest is a tone whose phase runs
// on across frames. No sample is near zero, so any silence in a recording is a gap.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace senal {

constexpr std::size_t MUESTRAS = 160;
using Frame = std::array<std::int16_t, MUESTRAS>;

// Frame number `indice` of the signal (the same number gives the same samples).
Frame frame_marcado(std::uint32_t indice);
std::vector<Frame> frames_marcados(std::size_t cuantos, std::uint32_t primero = 0);

// The number of the frame that starts at `muestras[0]`, when the 160 samples there are
// exactly that frame.
std::optional<std::uint32_t> leer_frame(std::span<const std::int16_t> muestras);

// Every whole frame of the signal in a recording, in the order heard.
struct Oido {
    std::uint32_t indice = 0;
    std::size_t muestra = 0;  // where it starts in the recording
};
std::vector<Oido> buscar_frames(std::span<const std::int16_t> grabacion);

// The smallest magnitude a sample of the signal has: quieter audio is silence.
constexpr int MAGNITUD_MINIMA = 500;

}  // namespace senal
