#pragma once
// The bench the voice session tests run on: real ALSA devices through the file plugin (a
// loudspeaker that plays into a file, a microphone fed frame by frame through a FIFO at
// 20 ms a frame), fake serial lines, a recorder of events, and a client wired to them.
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/dravik/dravik_client.h"
#include "core/events.h"
#include "core/ptt/serial_ptt.h"
#include "master_prueba.h"

namespace banco {

using Frame = master_prueba::Frame;
using namespace std::chrono_literals;

using master_prueba::ahora_ms;
double ahora_muro();

Frame constante(std::int16_t valor);

// The process's test devices; made once, before PortAudio first looks.
struct Alsa {
    static Alsa& instancia();
    Alsa();
    QString altavoz_raw() const;  // what "voz_altavoz" played
    QString defecto_raw() const;  // what the default device played
    // Device strings as the settings hold them.
    QString altavoz() const;
    QString microfono() const;

    QTemporaryDir dir;
    QString fifo;
};

// The microphone: one frame every 20 ms into the capture FIFO while someone reads it.
// Queued frames come out in order; between them, the background frame.
class Microfono {
public:
    static Microfono& instancia();
    void encolar(const std::vector<Frame>& frames);
    void fondo(const Frame& frame);
    void reiniciar();
    // A microphone that stops delivering: nothing reaches a reader until resumed.
    void pausar(bool pausado);
    std::size_t pendientes() const;
    ~Microfono();

private:
    Microfono();
    void bucle();
    int fd_ = -1;
    mutable std::mutex mutex_;
    std::deque<Frame> cola_;
    Frame fondo_{};
    bool pausado_ = false;
    std::atomic<bool> fin_{false};
    std::thread hilo_;
};

// Serial lines of one fake port, shared with the test.
struct Lineas {
    std::atomic<bool> cts{false}, dsr{false}, cd{false};
    std::atomic<bool> abierto{false};
    mutable std::mutex mutex;
    mutable std::condition_variable cambio;
    std::vector<std::pair<double, bool>> rts;  // every change written, with its time
    bool rts_ahora() const;
    bool esperar_rts(bool valor, std::chrono::milliseconds limite) const;
    // Waits until at least `n` changes were written.
    bool esperar_cambios(std::size_t n, std::chrono::milliseconds limite) const;
    std::vector<std::pair<double, bool>> historial_rts() const;
};
FabricaPuertos fabrica(std::shared_ptr<Lineas> lineas);

struct Registro {
    Evento evento;
    double ms;
};

class Eventos {
public:
    Emit callback();
    std::vector<Registro> todos() const;
    template <class T>
    std::vector<std::pair<T, double>> de() const {
        std::vector<std::pair<T, double>> lista;
        for (const auto& r : todos())
            if (const T* e = std::get_if<T>(&r.evento)) lista.emplace_back(*e, r.ms);
        return lista;
    }
    // Waits for the n-th event of type T (counting from 1) that matches `filtro`.
    template <class T>
    std::optional<std::pair<T, double>> esperar(std::chrono::milliseconds limite,
                                                std::function<bool(const T&)> filtro = nullptr,
                                                std::size_t n = 1) const {
        std::optional<std::pair<T, double>> hallado;
        esperar_que(
            [&](const std::vector<Registro>& lista) {
                std::size_t vistos = 0;
                for (const auto& r : lista) {
                    const T* e = std::get_if<T>(&r.evento);
                    if (e && (!filtro || filtro(*e)) && ++vistos == n) {
                        hallado.emplace(*e, r.ms);
                        return true;
                    }
                }
                return false;
            },
            limite);
        return hallado;
    }
    bool esperar_que(const std::function<bool(const std::vector<Registro>&)>& condicion,
                     std::chrono::milliseconds limite) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable cambio_;
    std::vector<Registro> lista_;
};

// Timings short enough for a quick suite, long enough for a loaded machine under TSan.
TiemposCliente tiempos_cortos();

// A master on 127.0.1.<n>:6667 and a client aimed at it, with the test devices chosen.
struct Escenario {
    explicit Escenario(int n, master_prueba::Opciones opciones = {},
                       TiemposCliente tiempos = tiempos_cortos());
    // The same on a loopback address of the caller's choice.
    Escenario(const QString& direccion, master_prueba::Opciones opciones,
              TiemposCliente tiempos = tiempos_cortos());
    ~Escenario();

    void crear_cliente();
    // A radio on the fake port: keyed through RTS, or keying us through `entrada`
    // ("Serial CTS" ...) when given.
    bool enlazar_radio(const QString& entrada = {});
    // Waits for the n-th change of the channel to `estado`.
    bool esperar_estado(int estado, std::size_t n = 1) const;
    // A station talks in the room for `largo`, on a thread of its own; returns at once.
    std::jthread hablar(std::chrono::milliseconds largo);
    // Connects and waits until the master has the station in a room.
    void conectar(const QString& room = QStringLiteral("SALA"));

    QString direccion;
    QTemporaryDir dir;
    Config cfg;
    std::shared_ptr<Lineas> lineas = std::make_shared<Lineas>();
    SerialPTT ptt;
    Eventos eventos;
    std::unique_ptr<master_prueba::MasterPrueba> master;
    TiemposCliente tiempos;
    AbrirSalida abrir_salida = salida_portaudio();  // the loudspeaker, unless a test gives one
    std::unique_ptr<DravikClient> cliente;
    std::optional<master_prueba::Estacion> estacion;
};

// The received datagrams that begin with `prefijo`.
std::vector<master_prueba::Datagrama> filtrar(const std::vector<master_prueba::Datagrama>& lista,
                                              const char* prefijo);
// Fields of a DPCM datagram.
// A DPCM datagram as the format has it, byte by byte, from its fields; `call` and `room`
// are given as the eight bytes that travel.
QByteArray dpcm_esperado(const char* call, const char* room, int dmrid, int seq, int tipo,
                         int sesion, const Frame& audio);
int seq_de(const QByteArray& dpcm);
int tipo_de(const QByteArray& dpcm);
int sesion_de(const QByteArray& dpcm);
Frame audio_de(const QByteArray& dpcm);

// Samples of a raw 16-bit file.
std::vector<std::int16_t> leer_raw(const QString& path);
// Where `aguja` begins inside `pajar`, if it does.
std::optional<std::size_t> buscar(const std::vector<std::int16_t>& pajar,
                                  const std::vector<std::int16_t>& aguja);

}  // namespace banco
