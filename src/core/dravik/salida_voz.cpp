/*
 * Plays voice by handing each call to an audio stream that the returned object owns and closes
 * when destroyed.
 */
#include "core/dravik/salida_voz.h"

#include "core/audio/audio.h"

namespace {

class SalidaPortAudio : public SalidaVoz {
public:
    explicit SalidaPortAudio(audio::Stream s) : stream_(std::move(s)) {}
    ~SalidaPortAudio() override { audio::cerrar(stream_); }
    bool escribir(std::span<const std::int16_t> muestras) override {
        return stream_.escribir(muestras);
    }
    long disponible() override { return stream_.disponible(); }

private:
    audio::Stream stream_;
};

}  // namespace

AbrirSalida salida_portaudio() {
    // Nothing is opened yet: the device opens each time the returned function is called.
    return [](std::optional<int> out_dev) -> std::unique_ptr<SalidaVoz> {
        return std::make_unique<SalidaPortAudio>(audio::abrir_salida(out_dev));
    };
}
