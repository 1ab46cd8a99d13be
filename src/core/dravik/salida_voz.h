#pragma once
// The device the received voice is played on, behind a narrow seam: the session plays
// through PortAudio; tests give it a device that blocks or fails when they say.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class SalidaVoz {
public:
    virtual ~SalidaVoz() = default;
    // Waits until the device took the samples; true when it had run dry before them.
    // Throws audio::Error when the device failed.
    virtual bool escribir(std::span<const std::int16_t> muestras) = 0;
    // Samples the device takes now without waiting; -1 when it cannot say.
    virtual long disponible() { return -1; }
};

// Opens the output on a device index (nothing: the default device); throws audio::Error.
using AbrirSalida = std::function<std::unique_ptr<SalidaVoz>(std::optional<int> out_dev)>;

// The sound device, through the one PortAudio instance.
AbrirSalida salida_portaudio();
