#pragma once
// One connection of the voice session to its master: the socket, the stop flag its threads
// end on, the devices it was opened with, and what its receive and playout threads hand
// each other. A new connection is a new object; the threads of an old one hold it until
// they have ended.
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "core/dravik/buffer_voz.h"
#include "core/dravik/socket_udp.h"
#include "core/hilos/parada.h"

// The master's voice port: datagrama::PORT unless the environment names another.
std::uint16_t puerto_master();

struct Conexion {
    Conexion(const QString& master, std::optional<int> entrada, std::optional<int> salida,
             std::chrono::milliseconds espera);
    SocketUdp udp;
    Parada stop;
    const std::optional<int> in_dev;
    const std::optional<int> out_dev;

    // Received frames, from the receive thread to the playout thread; held only for a
    // hand-over, never across the socket or the device.
    std::mutex buffer_mutex;
    voz::BufferVoz buffer;
    Parada salida_abierta;  // the playout opened its device: the login may go

    // The state thread sleeps until the channel can change: a wake-up, the hold running
    // out, or the stop.
    void despertar();
    void parar();
    template <class Hasta>
    void dormir(Hasta hasta) {
        std::unique_lock lock(aviso_mutex);
        aviso_cv.wait_until(lock, hasta, [this] { return aviso || stop.is_set(); });
        aviso = false;
    }

private:
    std::mutex aviso_mutex;
    std::condition_variable aviso_cv;
    bool aviso = false;
};
using ConexionPtr = std::shared_ptr<Conexion>;
