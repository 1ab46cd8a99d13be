#pragma once
// The voice session with a master: connecting to a room, logging in and keeping the
// session alive, playing the other stations, following the channel state, keying a linked
// radio while a station is received, reconnecting when the master falls silent, and
// transmitting by button, VOX or a radio's serial line. Everything is reported through
// the Emit callback, from whichever of its threads notices it.
//
// Each connection owns its socket, stop flag and threads; the threads of an old
// connection end on their own flag while a new one starts. The destructor ends the
// connection (LOGOUT), releases the radio and joins every thread it ever started.
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <utility>

#include "core/audio/agc.h"
#include "core/audio/medicion.h"
#include "core/audio/recorder.h"
#include "core/dravik/hilos.h"
#include "core/events.h"
#include "core/parada.h"

class Config;
class SerialPTT;

inline constexpr int TIMEOUT_ESTADO = 600;    // ms the channel is held after the last frame
inline constexpr int TIMEOUT_PING = 15000;    // ms without a PING before the master is lost
inline constexpr int ESPERA_RECONEXION = 10;  // s from losing the master to reconnecting

// The session's timing. The program uses the defaults; tests pass shorter ones.
struct TiemposCliente {
    std::chrono::milliseconds estado{TIMEOUT_ESTADO};
    std::chrono::milliseconds ping{TIMEOUT_PING};
    std::chrono::milliseconds reconexion{std::chrono::seconds(ESPERA_RECONEXION)};
    std::chrono::milliseconds vigilancia{5000};  // watchdog check interval
    std::chrono::milliseconds login{1000};       // from opening the output to LOGIN
    std::chrono::milliseconds recepcion{1000};   // socket receive wait
};

class DravikClient {
public:
    static constexpr int IDLE = ev::IDLE;
    static constexpr int RX = ev::RX;
    static constexpr int TX = ev::TX;

    DravikClient(Config& cfg, Emit avisar, SerialPTT& ptt, TiemposCliente tiempos = {});
    // Not to be destroyed from inside the Emit callback.
    ~DravikClient();
    DravikClient(const DravikClient&) = delete;
    DravikClient& operator=(const DravikClient&) = delete;

    // Connects to the master and enters `room`; nothing when already connected.
    void conectar(const QString& room);
    // LOGOUT, socket closed, conexion(false); nothing when not connected.
    void desconectar();
    // Changes the room; when connected the master hears it at once (PONG).
    void cambiar_sala(const QString& room);
    // (RMS, peak) of every frame since the previous call.
    std::pair<int, int> leer_nivel();

    bool puede_tx() const;
    void ptt_toggle();
    void iniciar_tx();
    void detener_tx();

    // Read by the window.
    bool conectado() const { return conectado_.load(); }
    bool tx() const { return tx_.load(); }
    int estado() const { return estado_.load(); }
    QString room() const;
    QString his_call() const;
    double ultima_voz() const { return ultima_voz_.load(); }  // monotonic ms
    double tx_inicio() const { return tx_inicio_.load(); }    // wall seconds
    int session_id() const;
    unsigned seq() const;

    // Received audio is not played while set (the window's mute button).
    std::atomic<bool> mute{false};
    // Records received and sent audio while its `activo` is set.
    Recorder recorder;

private:
    struct Conexion;
    using ConexionPtr = std::shared_ptr<Conexion>;

    ConexionPtr actual() const;
    // Ends `cual` (or whichever connection is current when null) if it is still current.
    bool cerrar_conexion(const ConexionPtr& cual);
    std::optional<int> _dispositivo(const QString& guardado, bool entrada);
    // Starts a thread; a failure inside it is printed and reported as `error`.
    Hilos::Terminado lanzar(const char* nombre, std::function<void()> fn);

    void _rx_loop(const ConexionPtr& c);
    void _estado_loop(const ConexionPtr& c);
    void _cambio_estado(int nuevo, const ConexionPtr& c);
    void _watchdog(const ConexionPtr& c);
    void _vox_loop(const ConexionPtr& c);
    void _tx_loop(const ConexionPtr& c, std::uint64_t over);
    void _ptt_externo(bool activo);
    void _enviar_audio(std::span<const std::int16_t> pcm, const ConexionPtr& c);

    // Datagrams; a missing connection loses them silently.
    void _send(const ConexionPtr& c, const QByteArray& datos);
    void _frame_audio(const ConexionPtr& c, std::span<const std::int16_t> pcm);
    void _frame_fin(const ConexionPtr& c);

    Config& cfg_;
    Emit emit_;
    SerialPTT& ptt_;
    const TiemposCliente tiempos_;

    mutable std::mutex conexion_mutex_;  // conectar, desconectar and the current connection
    ConexionPtr conexion_;
    std::atomic<bool> conectado_{false};
    std::atomic<bool> tx_{false};
    std::atomic<int> estado_{IDLE};
    std::atomic<double> rx_time_{0};
    std::atomic<double> tx_time_{0};
    std::atomic<double> last_ping_{0};
    std::atomic<double> ultima_voz_{0};
    std::atomic<double> tx_inicio_{0};

    mutable std::mutex textos_mutex_;
    QString room_;
    QString his_call_;

    std::mutex tx_mutex_;              // orders starting and stopping overs
    mutable std::mutex emisor_mutex_;  // session_id, seq and the frames sent with them
    int session_id_ = 1;
    unsigned seq_ = 0;
    std::mt19937 azar_;
    std::atomic<std::uint64_t> over_{0};
    Hilos::Terminado hilo_tx_;  // the last manual transmit thread

    std::mutex agc_mutex_;  // old and new receive threads may overlap for a moment
    AGC agc_;
    Medicion medicion_;

    Parada cerrando_;  // set by the destructor: no new connection, no more waiting
    Hilos hilos_;
};
