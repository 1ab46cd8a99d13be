#pragma once
// The station's link to APRS-IS: one TCP connection over which it sends text messages,
// acknowledgements and position beacons and receives messages, reported through Emit as
// aprs_msg and aprs_ack. One client for the whole run; it never reconnects by itself.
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

    // Connects, logs in and starts receiving; blocks up to 30 s. Failures are silent.
    // Only the first call does anything.
    void conectar();
    // conectar on a thread of its own.
    void conectar_en_hilo();
    void enviar(const QString& to_call, const QString& mensaje, bool confirma);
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
