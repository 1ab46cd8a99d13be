#pragma once
// The voice session with a master: connecting to a room, logging in and keeping the
// session alive, playing the other stations, following the channel state, keying a linked
// radio while a station is received, reconnecting when the master falls silent, and
// transmitting by button, VOX or a radio's serial line. Everything is reported through
// the Emit callback, from whichever of its threads notices it.
//
// Every public call returns at once (tens of milliseconds at most): `conectar` resolves the
// master and looks up the sound devices on a thread of its own and reports the connection
// as `conexion`. The connection and the transmitter change under one lock, so an over can
// never outlive its connection, and no frame of an old over leaves once a new one began.
//
// Each connection owns its socket, stop flag and threads; the threads of an old
// connection end on their own flag while a new one starts. The threads share the client's
// state, not the client: the destructor ends the connection (LOGOUT), waits about a second
// for the threads and leaves any that a device still holds to end on their own, after
// which they neither read the settings nor raise events nor touch the radio.
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <utility>

#include "core/audio/recorder.h"
#include "core/dravik/buffer_voz.h"
#include "core/dravik/salida_voz.h"
#include "core/events.h"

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
    std::chrono::milliseconds espera_tx{5000};   // a new over waits for the last one's thread
    std::chrono::milliseconds salida{1000};      // the destructor waits for the threads
    std::chrono::milliseconds adelanto{40};      // playout may run ahead of the clock
};

class DravikClient {
    class Nucleo;
    std::shared_ptr<Nucleo> n_;  // first: the references below point into it

public:
    static constexpr int IDLE = ev::IDLE;
    static constexpr int RX = ev::RX;
    static constexpr int TX = ev::TX;

    // `abrir_salida`: the device received voice is played on (tests give their own).
    DravikClient(Config& cfg, Emit avisar, SerialPTT& ptt, TiemposCliente tiempos = {},
                 AbrirSalida abrir_salida = salida_portaudio());
    // Not to be destroyed from inside the Emit callback. Returns within `salida` of the
    // timings, whatever a sound device does.
    ~DravikClient();
    DravikClient(const DravikClient&) = delete;
    DravikClient& operator=(const DravikClient&) = delete;

    // Connects to the master and enters `room` on a thread of its own: conexion(true) when
    // done. `conectado` holds from the call on. Nothing when connected or connecting.
    void conectar(const QString& room);
    // LOGOUT, socket closed, conexion(false); a connection still being made is dropped
    // without events. Nothing when neither.
    void desconectar();
    // Changes the room; when connected the master hears it at once (PONG).
    void cambiar_sala(const QString& room);
    // (RMS, peak) of every frame since the previous call.
    std::pair<int, int> leer_nivel();

    bool puede_tx() const;
    void ptt_toggle();
    // Starts an over when one can start (connected, channel not RX, not transmitting).
    void iniciar_tx();
    void detener_tx();

    // Read by the window.
    bool conectado() const;
    bool tx() const;
    int estado() const;
    QString room() const;
    QString his_call() const;
    double ultima_voz() const;  // monotonic ms
    double tx_inicio() const;   // wall seconds
    int session_id() const;
    unsigned seq() const;
    // The receive buffer's delay and counts, for the operator and for benchmarks.
    voz::Cifras cifras_voz() const;
    // Times the sound device ran dry while playing.
    std::uint64_t subcargas() const;

    // Received audio is not played while set (the window's mute button).
    std::atomic<bool>& mute;
    // Records received and sent audio while its `activo` is set.
    Recorder& recorder;
};
