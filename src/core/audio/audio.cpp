/*
 * Plays and records sound through PortAudio, measures levels and matches saved device names to the
 * present list. Opening, listing and refreshing go through one Instancia, which starts PortAudio
 * on first need and counts the open streams under a lock. Each Stream gives its count back when it
 * closes, and only a count of zero lets refrescar shut PortAudio down, so that the next use starts
 * it afresh. play_wave takes the same path, feeding blocks from libsndfile to a stream on the
 * default output. A failure to open, read or write is thrown as Error.
 */
#include "core/audio/audio.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include "core/audio/libportaudio.h"
#include "core/audio/libsndfile.h"

namespace audio {

namespace {

std::array<std::int16_t, 960> tono(double frecuencia, double duracion, double amplitud) {
    std::array<std::int16_t, 960> muestras{};
    const auto n = static_cast<std::size_t>(RATE * duracion);
    for (std::size_t i = 0; i < n && i < muestras.size(); ++i) {
        const double valor =
            amplitud * 32767.0 *
            std::sin(2.0 * std::numbers::pi * frecuencia * static_cast<double>(i) / RATE);
        muestras[i] = static_cast<std::int16_t>(std::trunc(valor));
    }
    return muestras;
}

QString texto_pa(PaError error) {
    // For this code PortAudio's own text is generic; the detail is in the host error, used only
    // when it is not empty.
    if (error == paUnanticipatedHostError) {
        const PaHostErrorInfo* info = libportaudio().get_last_host_error_info();
        if (info != nullptr && info->errorText != nullptr && info->errorText[0] != '\0') {
            return QString::fromLocal8Bit(info->errorText);
        }
    }
    return QString::fromLocal8Bit(libportaudio().get_error_text(error));
}

[[noreturn]] void fallar(const QString& texto) {
    throw Error(texto.toStdString());
}

#if defined(__linux__)
// Handlers that swallow the messages ALSA and JACK print while PortAudio probes devices
// that do not exist (no sound card, no JACK server).
void alsa_callado(const char*, int, const char*, int, const char*, ...) {}
void jack_callado(const char*) {}
using ManejadorAlsa = void (*)(const char*, int, const char*, int, const char*, ...);
using FijarManejadorAlsa = int (*)(ManejadorAlsa);
using FijarFuncionJack = void (*)(void (*)(const char*));

// Loaded at run time so the program runs where neither library is installed. The handles
// stay open for the life of the process: PortAudio itself keeps using both libraries.
void* cargar(const char* nombre) {
    return dlopen(nombre, RTLD_LAZY | RTLD_GLOBAL);
}

void callar_jack() {
    // These handlers belong to the library as a whole, so one call per process is enough; unlike
    // the ALSA one they are not put back.
    static std::once_flag hecho;
    std::call_once(hecho, [] {
        void* jack = cargar("libjack.so.0");
        if (jack == nullptr) return;
        for (const char* simbolo : {"jack_set_error_function", "jack_set_info_function"}) {
            auto fijar = reinterpret_cast<FijarFuncionJack>(dlsym(jack, simbolo));
            if (fijar != nullptr) fijar(jack_callado);
        }
    });
}

FijarManejadorAlsa fijador_alsa() {
    static const FijarManejadorAlsa fijar = [] {
        void* alsa = cargar("libasound.so.2");
        return alsa == nullptr
                   ? FijarManejadorAlsa{}
                   : reinterpret_cast<FijarManejadorAlsa>(dlsym(alsa, "snd_lib_error_set_handler"));
    }();
    return fijar;
}
#endif

PaError inicializar_callado() {
#if defined(__linux__)
    callar_jack();
    const FijarManejadorAlsa fijar = fijador_alsa();
    // The handler has to be in place before initialize, which does the probing, and is put back
    // only if it was really set.
    const bool callado = fijar != nullptr && fijar(alsa_callado) == 0;
    const PaError resultado = libportaudio().initialize();
    if (callado) fijar(nullptr);  // back to the library's own handler
    return resultado;
#else
    return libportaudio().initialize();
#endif
}

}  // namespace

// 600 Hz for 0.12 s at a tenth of full scale, so no sample goes beyond 3276.
const std::array<std::int16_t, 960> BEEP = tono(600.0, 0.12, 0.1);

// The process-wide PortAudio instance and its count of open streams, under one lock.
class Instancia {
public:
    static Instancia& una() {
        // Never destroyed: daemon threads may still close their streams while the
        // process exits.
        static Instancia* const instancia = new Instancia;
        return *instancia;
    }

    void refrescar() {
        std::lock_guard lock(mutex_);
        // PortAudio builds its device list when it starts, so ending it here makes the next use
        // see devices plugged in since. With a stream open nothing happens, as terminate would
        // close that stream under its owner.
        if (iniciada_ && abiertos_ == 0) {
            libportaudio().terminate();
            iniciada_ = false;
        }
    }

    // The device list is read under the lock too, so that another thread's refrescar
    // cannot terminate PortAudio under it.
    QStringList listar(bool entrada) {
        std::lock_guard lock(mutex_);
        QStringList lista;
        // A PortAudio that cannot start looks the same as a machine without devices: an empty
        // list, not an exception.
        if (asegurar()) return lista;
        const int cuantos = libportaudio().get_device_count();
        for (int i = 0; i < cuantos; ++i) {
            const PaDeviceInfo* info = libportaudio().get_device_info(i);
            // Only the first host API is listed, so one device does not show up once per API; the
            // number in the entry is still PortAudio's own index, which may skip values.
            if (info == nullptr || info->hostApi != 0) continue;
            const int canales = entrada ? info->maxInputChannels : info->maxOutputChannels;
            if (canales > 0) {
                lista << QString::number(i) + QLatin1Char(':') + QString::fromUtf8(info->name);
            }
        }
        return lista;
    }

    struct Pedido {
        std::optional<int> index;
        bool entrada;
        int canales;
        PaSampleFormat formato;
        double rate;
        unsigned long frames_por_buffer;
    };

    Stream abrir(const Pedido& pedido) {
        std::lock_guard lock(mutex_);
        // The lock is held to the end, so PortAudio cannot be shut down between this check and the
        // count going up.
        if (const auto error = asegurar()) fallar(*error);
        const PaDeviceIndex dispositivo =
            pedido.index ? *pedido.index
                         : (pedido.entrada ? libportaudio().get_default_input_device()
                                           : libportaudio().get_default_output_device());
        if (dispositivo == paNoDevice) {
            fallar(pedido.entrada
                       ? QStringLiteral("Invalid input device (no default input device)")
                       : QStringLiteral("Invalid output device (no default output device)"));
        }
        const PaDeviceInfo* info = libportaudio().get_device_info(dispositivo);
        if (info == nullptr) fallar(texto_pa(paInvalidDevice));

        PaStreamParameters parametros{};
        parametros.device = dispositivo;
        parametros.channelCount = pedido.canales;
        parametros.sampleFormat = pedido.formato;
        // The high latency leaves room for network jitter: a short buffer drops audio.
        parametros.suggestedLatency =
            pedido.entrada ? info->defaultHighInputLatency : info->defaultHighOutputLatency;
        PaStream* pa = nullptr;
        PaError error = libportaudio().open_stream(
            &pa, pedido.entrada ? &parametros : nullptr, pedido.entrada ? nullptr : &parametros,
            pedido.rate, pedido.frames_por_buffer, paNoFlag, nullptr, nullptr);
        if (error == paNoError) {
            error = libportaudio().start_stream(pa);
            // A stream that opened but did not start has no owner yet, so it must be closed here.
            if (error != paNoError) libportaudio().close_stream(pa);
        }
        if (error != paNoError) fallar(texto_pa(error));
        // Counted only once the stream runs, so every failure above leaves the count alone;
        // Stream::cerrar takes it back.
        ++abiertos_;
        return Stream(pa, pedido.canales, pedido.formato);
    }

    void contar_cierre() {
        // The mutex is not recursive, so this must not be called from code that already holds it,
        // such as abrir.
        std::lock_guard lock(mutex_);
        --abiertos_;
    }

    int abiertos() {
        std::lock_guard lock(mutex_);
        return abiertos_;
    }

private:
    // Why PortAudio cannot be used, or nothing once it is set up.
    std::optional<QString> asegurar() {
        // Callers hold the lock. A failed start leaves iniciada_ false, so the next request tries
        // again.
        if (iniciada_) return std::nullopt;
        if (!libportaudio().abierta()) return libportaudio().error;
        const PaError error = inicializar_callado();
        iniciada_ = error == paNoError;
        if (!iniciada_) return texto_pa(error);
        return std::nullopt;
    }

    std::mutex mutex_;
    bool iniciada_ = false;
    int abiertos_ = 0;
};

Stream::Stream(void* pa, int canales, unsigned long formato)
    : pa_(pa), canales_(canales), formato_(formato) {}

// The moved-from stream is left with null, so its destructor closes nothing and the open count
// stays right.
Stream::Stream(Stream&& otro) noexcept
    : pa_(std::exchange(otro.pa_, nullptr)), canales_(otro.canales_), formato_(otro.formato_) {}

Stream& Stream::operator=(Stream&& otro) noexcept {
    if (this != &otro) {
        cerrar();
        pa_ = std::exchange(otro.pa_, nullptr);
        canales_ = otro.canales_;
        formato_ = otro.formato_;
    }
    return *this;
}

Stream::~Stream() {
    cerrar();
}

void Stream::cerrar() {
    if (pa_ == nullptr) return;
    // Cleared before anything else, so a second call does nothing and the count drops once per
    // stream.
    PaStream* pa = std::exchange(pa_, nullptr);
    if (libportaudio().is_stream_stopped(pa) == 0) libportaudio().stop_stream(pa);
    libportaudio().close_stream(pa);
    // This has to come last: while the stream still counts, refrescar in another thread cannot
    // shut PortAudio down during the close.
    Instancia::una().contar_cierre();
}

bool Stream::escribir_crudo(const void* datos, unsigned long frames) {
    if (pa_ == nullptr) fallar(QStringLiteral("Stream closed"));
    if (frames == 0) return false;
    const PaError error = libportaudio().write_stream(pa_, datos, frames);
    // An underflow means there was a gap in the sound, not a failed write, so it is returned as
    // true instead of thrown.
    if (error != paNoError && error != paOutputUnderflowed) fallar(texto_pa(error));
    return error == paOutputUnderflowed;
}

long Stream::disponible() const {
    if (pa_ == nullptr) return -1;
    const long n = libportaudio().get_stream_write_available(pa_);
    return n < 0 ? -1 : n;
}

bool Stream::escribir(std::span<const std::int16_t> samples) {
    if (formato_ != paInt16) fallar(QStringLiteral("Stream is not 16-bit"));
    // write_stream counts frames, not samples: 960 samples on two channels are 480 frames, and a
    // leftover part of a frame is not sent.
    return escribir_crudo(samples.data(), samples.size() / static_cast<std::size_t>(canales_));
}

void Stream::leer(std::span<std::int16_t> destino) {
    if (pa_ == nullptr) fallar(QStringLiteral("Stream closed"));
    if (formato_ != paInt16) fallar(QStringLiteral("Stream is not 16-bit"));
    const auto frames = destino.size() / static_cast<std::size_t>(canales_);
    if (frames == 0) return;
    const PaError error = libportaudio().read_stream(pa_, destino.data(), frames);
    // An overflow means earlier input was lost, yet the buffer has been filled, so the read still
    // counts.
    if (error != paNoError && error != paInputOverflowed) fallar(texto_pa(error));
}

std::vector<std::int16_t> Stream::leer(int frames) {
    std::vector<std::int16_t> muestras(static_cast<std::size_t>(std::max(frames, 0) * canales_));
    leer(std::span<std::int16_t>(muestras));
    return muestras;
}

void refrescar() {
    Instancia::una().refrescar();
}

QStringList listar_dispositivos(bool entrada) {
    return Instancia::una().listar(entrada);
}

namespace {

QStringView nombre_de(QStringView valor) {
    // Only the first colon separates the index, so the name keeps its own: "3:USB (hw:1,0)" gives
    // "USB (hw:1,0)".
    const auto dos_puntos = valor.indexOf(QLatin1Char(':'));
    return dos_puntos < 0 ? valor : valor.mid(dos_puntos + 1);
}

bool digito(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// `nombre` without a trailing white space + "(hw:" digits "," digits ")".
QStringView sin_sufijo_alsa(QStringView nombre) {
    // i moves back from the end as each part matches, so the parts are tested in reverse order.
    // "USB Audio (hw:1,0)" gives "USB Audio"; any mismatch returns the name whole.
    qsizetype i = nombre.size();
    auto digitos = [&] {
        const qsizetype fin = i;
        while (i > 0 && digito(nombre[i - 1])) --i;
        return i < fin;
    };
    auto literal = [&](QLatin1StringView texto) {
        if (i < texto.size() || nombre.mid(i - texto.size(), texto.size()) != texto) return false;
        i -= texto.size();
        return true;
    };
    if (!literal(QLatin1StringView(")")) || !digitos() || !literal(QLatin1StringView(",")) ||
        !digitos() || !literal(QLatin1StringView("(hw:"))) {
        return nombre;
    }
    const qsizetype antes_del_espacio = i;
    while (i > 0 && nombre[i - 1].isSpace()) --i;
    return i < antes_del_espacio ? nombre.first(i) : nombre;
}

}  // namespace

QString buscar_en(const QString& valor, const QStringList& lista) {
    const QStringView guardado = nombre_de(valor);
    // An exact name is sought through the whole list before the looser pass begins, which matters
    // with two equal cards that differ only in their hw numbers.
    for (const QString& dispositivo : lista) {
        if (nombre_de(dispositivo) == guardado) return dispositivo;
    }
    const QStringView base = sin_sufijo_alsa(guardado);
    for (const QString& dispositivo : lista) {
        // Matches when only the card numbers have changed: a saved "2:USB Audio (hw:1,0)" finds
        // "5:USB Audio (hw:2,0)", and the entry returned carries the present index. Among several
        // the first wins.
        if (sin_sufijo_alsa(nombre_de(dispositivo)) == base) return dispositivo;
    }
    return {};
}

QString buscar(const QString& valor, bool entrada) {
    return buscar_en(valor, listar_dispositivos(entrada));
}

std::optional<int> indice(const QString& valor) {
    if (valor.isEmpty()) return std::nullopt;
    const auto dos_puntos = valor.indexOf(QLatin1Char(':'));
    // "3:USB Audio" gives 3, and a bare "3" works too.
    bool ok = false;
    const int numero =
        QStringView(valor).first(dos_puntos < 0 ? valor.size() : dos_puntos).toInt(&ok);
    // A hand-edited value that is not a device string falls back to the default device.
    return ok ? std::optional<int>(numero) : std::nullopt;
}

Stream abrir_salida(std::optional<int> index) {
    return Instancia::una().abrir({index, false, 1, paInt16, RATE, 2 * CHUNK});
}

Stream abrir_entrada(std::optional<int> index) {
    return Instancia::una().abrir({index, true, 1, paInt16, RATE, 7 * CHUNK});
}

void cerrar(Stream& stream) {
    stream.cerrar();
}

int abiertos() {
    return Instancia::una().abiertos();
}

int rms(std::span<const std::int16_t> pcm) {
    if (pcm.empty()) return 0;
    std::int64_t suma = 0;  // exact: at most 2^30 per sample
    for (const std::int16_t s : pcm) suma += static_cast<std::int32_t>(s) * s;
    // The result is truncated: samples 3 and 4 give a mean square of 12.5 and a result of 3, and
    // very quiet sound can give 0.
    return static_cast<int>(std::sqrt(static_cast<double>(suma) / static_cast<double>(pcm.size())));
}

int pico(std::span<const std::int16_t> pcm) {
    int mayor = 0;
    // Widened to int first, because the magnitude of -32768 does not fit in a signed 16-bit
    // sample.
    for (const std::int16_t s : pcm) mayor = std::max(mayor, std::abs(static_cast<int>(s)));
    return mayor;
}

namespace {

struct CerrarSndfile {
    void operator()(SNDFILE* archivo) const { libsndfile().close(archivo); }
};

// libsndfile hands samples out as 16-bit, 32-bit or float: the stream takes the one that
// holds the file's samples without loss.
template <class Muestra>
void reproducir(SNDFILE* archivo, const SF_INFO& info, PaSampleFormat formato,
                sf_count_t (*leer)(SNDFILE*, Muestra*, sf_count_t)) {
    Stream stream = Instancia::una().abrir({std::nullopt, false, info.channels, formato,
                                            static_cast<double>(info.samplerate),
                                            paFramesPerBufferUnspecified});
    constexpr sf_count_t BLOQUE = 1024;
    // The readf functions count in frames, so the buffer needs one slot per channel for each.
    std::vector<Muestra> bloque(static_cast<std::size_t>(BLOQUE * info.channels));
    for (;;) {
        const sf_count_t leidos = leer(archivo, bloque.data(), BLOQUE);
        if (leidos <= 0) break;
        stream.escribir_crudo(bloque.data(), static_cast<unsigned long>(leidos));
    }
    cerrar(stream);
}

}  // namespace

void play_wave(const QString& path) {
    if (!libsndfile().abierta()) fallar(libsndfile().error);
    // libsndfile wants the format field zeroed before opening for reading.
    SF_INFO info{};
    std::unique_ptr<SNDFILE, CerrarSndfile> archivo(
        libsndfile().open(QFile::encodeName(path).constData(), SFM_READ, &info));
    // With no file handle, strerror reports why the last open failed.
    if (!archivo) fallar(QString::fromLocal8Bit(libsndfile().strerror(nullptr)));
    if (info.channels <= 0 || info.samplerate <= 0) fallar(QStringLiteral("Unsupported WAV file"));
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
            reproducir<int>(archivo.get(), info, paInt32, libsndfile().readf_int);
            break;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
            reproducir<float>(archivo.get(), info, paFloat32, libsndfile().readf_float);
            break;
        default:
            reproducir<short>(archivo.get(), info, paInt16, libsndfile().readf_short);
            break;
    }
}

}  // namespace audio
