#pragma once
// A small master of our own on a loopback address: answers LOGIN with ACK (or REFU),
// pings its stations, records every datagram it receives with its arrival time, and plays
// a station's over into a room. Used by the tests and by the dravik-master program.
#include <QByteArray>
#include <QString>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/hilos/parada.h"

namespace master_prueba {

using Frame = std::array<std::int16_t, 160>;

// The monotonic clock in ms, as arrival times are given.
double ahora_ms();

struct Datagrama {
    QByteArray datos;
    double ms = 0;  // arrival, on the monotonic clock, in ms
    QString host;
    std::uint16_t puerto = 0;
    bool empieza(const char* prefijo) const { return datos.startsWith(prefijo); }
};

// A station that logged in and has not logged out.
struct Estacion {
    QString host;
    std::uint16_t puerto = 0;
    QString callsign;
    QString room;  // from its last PONG
};

struct Over {
    QString callsign;
    QString room;  // stations in this room hear it; every station when empty
    int sesion = 1;
    std::vector<Frame> frames;
    bool fin = true;  // closes with an end frame
    int dmrid = 0;
    // Time between frames on the master's clock; a little under 20 ms is a sender whose
    // clock runs fast.
    std::chrono::nanoseconds paso{std::chrono::milliseconds(20)};
    // Called as each audio frame leaves, with its number in the over and the time in ms.
    std::function<void(std::size_t, double)> al_enviar{};
};

struct Opciones {
    QString direccion = QStringLiteral("127.0.0.1");
    std::uint16_t puerto = 6667;
    std::chrono::milliseconds intervalo_ping{5000};
    // Answer LOGIN with REFU and this reason; -1 sends a REFU without a reason byte.
    std::optional<int> refu;
};

class MasterPrueba {
public:
    explicit MasterPrueba(Opciones opciones);
    ~MasterPrueba();
    MasterPrueba(const MasterPrueba&) = delete;
    MasterPrueba& operator=(const MasterPrueba&) = delete;

    // False when the address could not be bound; error() says why.
    bool activo() const { return fd_ >= 0; }
    QString error() const { return error_; }

    // Stops (true) or resumes PINGs.
    void callar(bool callado);
    void rechazar(std::optional<int> razon);
    // Sends a PING to every station now.
    void ping();

    std::vector<Datagrama> recibidos() const;
    std::vector<Estacion> estaciones() const;
    // Waits until `condicion` holds over the recorded datagrams; false on time-out.
    bool esperar(const std::function<bool(const std::vector<Datagrama>&)>& condicion,
                 std::chrono::milliseconds limite) const;
    // Waits for a station logged in and placed in a room (it answered a PING).
    std::optional<Estacion> esperar_estacion(std::chrono::milliseconds limite) const;

    // Raw datagram to a station, from the master's own socket.
    void enviar(const QByteArray& datos, const QString& host, std::uint16_t puerto);
    // Plays an over, frames `paso` apart, to the stations of its room; blocks until sent.
    void emitir(const Over& over);

    // Called for each received datagram, on the master's receive thread.
    void al_recibir(std::function<void(const Datagrama&)> fn);

private:
    void recibir_loop();
    void ping_loop();
    void atender(const Datagrama& d);

    Opciones opciones_;
    int fd_ = -1;
    QString error_;
    Parada stop_;
    mutable std::mutex mutex_;
    mutable std::condition_variable cambio_;
    std::vector<Datagrama> recibidos_;
    std::vector<Estacion> estaciones_;
    std::optional<int> refu_;
    bool callado_ = false;
    std::function<void(const Datagrama&)> al_recibir_;
    std::thread receptor_;
    std::thread pinger_;
};

// Frames of a sine tone.
std::vector<Frame> frames_de_tono(double hz, std::chrono::milliseconds largo, double amplitud);
// Frames of a 8000 Hz mono WAV file (any sample width); nothing, with a reason, otherwise.
std::optional<std::vector<Frame>> frames_de_wav(const QString& path, QString* error = nullptr);

}  // namespace master_prueba
