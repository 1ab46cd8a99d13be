#pragma once
// The voice-operated switch, one microphone frame at a time: idle until a frame's RMS is
// above the threshold, active while frames are, then in its hang time for `retardo` quiet
// frames, closing on the last of them. A loud frame in the hang time makes it active
// again. Pure: the VOX thread feeds it and acts on what it answers.
namespace vox {

enum class Estado { reposo, activo, retenido };
enum class Cambio { ninguno, abre, cierra };

class Vox {
public:
    // `umbral` and `retardo` are read for each frame, as the settings may change meanwhile.
    Cambio frame(int rms, int umbral, int retardo);
    Estado estado() const { return estado_; }

private:
    Estado estado_ = Estado::reposo;
    int restantes_ = 0;  // quiet frames left before it closes
};

}  // namespace vox
