#pragma once
// The level meter's measurement: the largest RMS and peak of every frame measured since
// the last reading. Measuring and read-and-reset are each one atomic step, so frames
// measured on several threads are never lost.
#include <atomic>
#include <cstdint>
#include <span>
#include <utility>

class Medicion {
public:
    void medir(std::span<const std::int16_t> frame);
    // (RMS, peak) since the previous call, which starts a new measurement.
    std::pair<int, int> leer();

private:
    std::atomic<std::uint64_t> par_{0};  // RMS in the high half, peak in the low half
};
