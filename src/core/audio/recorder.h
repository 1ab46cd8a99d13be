#pragma once
// Received and sent frames kept in memory while recording is on, written to a
// 16-bit mono 8000 Hz WAV file on request.
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

class Recorder {
public:
    // Set and cleared by the REC button.
    std::atomic<bool> activo{false};

    // Records a frame when activo; from the receive and sending threads.
    void add(std::span<const std::int16_t> pcm);
    // Writes every recorded sample to `path` (replaced atomically) and empties the
    // recording. When the file cannot be written, false, and the samples are kept.
    bool guardar(const QString& path);
    // Samples recorded and not yet saved.
    std::size_t muestras() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::int16_t> muestras_;
};
