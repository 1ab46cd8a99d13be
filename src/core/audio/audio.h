#pragma once
// The one PortAudio instance of the process and everything that touches it: device
// listing and look-up by name, the blocking 8000 Hz mono streams of the voice session,
// frame measurements, the end-of-over beep and WAV playback.
//
// Device string: "<PortAudio index>:<name>", split at the first colon only; "" is the
// system default device. Indices move when USB devices come and go, so a saved string is
// looked up again by name (buscar) before use.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace audio {

inline constexpr int RATE = 8000;
inline constexpr int CHUNK = 160;  // samples in one 20 ms frame

// The end-of-over tone: 600 Hz, 0.12 s, amplitude 0.1 of full scale.
extern const std::array<std::int16_t, 960> BEEP;

// A device that cannot be opened, or a read or write that failed. what() is the text
// the voice session puts after "Audio: ".
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An open blocking stream. Closing it (cerrar, or the destructor) stops it, closes it and
// counts it out of the open streams. Move-only; used by one thread at a time.
class Stream {
public:
    Stream() = default;
    Stream(Stream&& otro) noexcept;
    Stream& operator=(Stream&& otro) noexcept;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream();

    bool abierto() const { return pa_ != nullptr; }
    int canales() const { return canales_; }

    // Writes interleaved 16-bit samples (samples.size() / canales() frames) and waits
    // until the device took them. An output underflow is not an error: it gives true (the
    // device ran dry before these samples); any other failure throws Error.
    bool escribir(std::span<const std::int16_t> samples);
    // Fills `destino` (destino.size() / canales() frames), waiting for the device. An input
    // overflow is not an error; any other failure throws Error.
    void leer(std::span<std::int16_t> destino);
    std::vector<std::int16_t> leer(int frames);

    // Frames that can be written now without waiting; -1 when the device cannot say.
    long disponible() const;

    // Writes `frames` frames in the stream's own sample format (WAV playback); true after
    // an underflow.
    bool escribir_crudo(const void* datos, unsigned long frames);

    // Stops and closes; errors of the audio layer are ignored. Safe to call twice.
    void cerrar();

private:
    friend class Instancia;
    Stream(void* pa, int canales, unsigned long formato);

    void* pa_ = nullptr;  // PaStream*
    int canales_ = 1;
    unsigned long formato_ = 0;  // PaSampleFormat
};

// Makes the next use of PortAudio enumerate the devices afresh, unless a stream is open.
void refrescar();

// Device strings of the first host API's devices with input (entrada) or output channels.
QStringList listar_dispositivos(bool entrada);

// The current device string of the saved device `valor`, or "" when it is not connected.
QString buscar(const QString& valor, bool entrada);
// The matching behind buscar, over a given list of device strings: an exact name first,
// then names compared without a trailing " (hw:N,M)".
QString buscar_en(const QString& valor, const QStringList& lista);

// The index of a device string; nothing (the default device) for "".
std::optional<int> indice(const QString& valor);

// Blocking 16-bit mono 8000 Hz streams on a device index, or the default device when the
// index is nothing. Throw Error when the device cannot be opened.
Stream abrir_salida(std::optional<int> index);   // 320 frames per buffer
Stream abrir_entrada(std::optional<int> index);  // 1120 frames per buffer

void cerrar(Stream& stream);

// Streams open now (for diagnostics and tests).
int abiertos();

// RMS (truncated) and peak of a frame, 0..32768; 0 for an empty frame.
int rms(std::span<const std::int16_t> pcm);
int pico(std::span<const std::int16_t> pcm);

// Plays a WAV file to its end on the default output device. Throws Error when the file
// cannot be read or the device cannot be opened.
void play_wave(const QString& path);

}  // namespace audio
