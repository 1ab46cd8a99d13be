#pragma once
// The station's link to APRS-IS: one TCP connection over which it sends text messages,
// acknowledgements and position beacons and receives messages, reported through Emit as
// aprs_msg and aprs_ack. One client for the whole run. A line lost after it was made is
// reported (aprs_conexion) and made again with a growing, bounded wait.
#include <chrono>
#include <functional>
#include <memory>

#include "core/events.h"

class Config;

namespace aprs {

using Reloj = std::function<std::chrono::system_clock::time_point()>;

// The window's clock asks this each second: true when a beacon is due.
bool toca_baliza(double ahora, double ultima_baliza, int intervalo, bool activo);

}  // namespace aprs

class APRSClient {
public:
    static constexpr int REPETIDOS = 600;  // seconds during which a repeated message is dropped

    // No network activity here. `reloj` (the wall clock by default) dates beacons and
    // repeats.
    APRSClient(std::shared_ptr<Config> cfg, Emit emitir, aprs::Reloj reloj = {});
    // Closes and waits about a second at most for the client's threads.
    ~APRSClient();
    APRSClient(const APRSClient&) = delete;
    APRSClient& operator=(const APRSClient&) = delete;

    // Connects, logs in and starts receiving; blocks up to 30 s. A failure here is silent
    // and not retried. Only the first call does anything.
    void conectar();
    // conectar on a thread of its own.
    void conectar_en_hilo();
    // False when the line could not be written (no connection, or it broke).
    bool enviar(const QString& to_call, const QString& mensaje, bool confirma);
    void baliza();
    // baliza on a thread of its own.
    void baliza_en_hilo();
    // After it returns no event is emitted any more.
    void cerrar();
    bool activo() const;

private:
    struct Nucleo;
    std::shared_ptr<Nucleo> n_;
};
