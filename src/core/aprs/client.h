#pragma once
// The station's link to APRS-IS: one TCP connection over which it sends text messages,
// acknowledgements and position beacons and receives messages, reported through Emit as
// aprs_msg and aprs_ack. One client for the whole run. A line lost after it was made is
// reported (aprs_conexion) and made again with a growing, bounded wait.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/events.h"

class Config;

namespace aprs {

using Reloj = std::function<std::chrono::system_clock::time_point()>;

// An answer to a received message: its text, and what to do once it went out and was
// reported (so that whatever that raises comes after it).
struct Contestacion {
    QString texto;
    std::function<void()> despues = {};
};

// Asked on the receive thread right after each reported message: the answer to its sender,
// or nothing.
using Responder = std::function<std::optional<Contestacion>(
    const QString& origen, const QString& destino, const QString& mensaje)>;

// What became of a message from the form.
enum class Envio {
    enviado,
    fallido,
    // Still going out when the form stopped waiting: aprs_enviado tells how it ended.
    pendiente,
};

// The window's clock asks this each second: true when a beacon is due.
bool toca_baliza(double ahora, double ultima_baliza, int intervalo, bool activo);

}  // namespace aprs

class APRSClient {
public:
    static constexpr int REPETIDOS = 600;  // seconds during which a repeated message is dropped
    // Message events waiting for the interface at most. When it is reached the receive
    // thread stops reading for up to ESPERA_COLA; messages that come while it is still
    // reached are counted, not queued (see ev::aprs_msg::omitidos, tomar_omitidos).
    static constexpr int EN_COLA_MAXIMO = 500;
    static constexpr std::chrono::milliseconds ESPERA_COLA{2000};
    // How long enviar waits for the line to be written before it answers `pendiente`.
    static constexpr std::chrono::milliseconds ESPERA_ENVIO{150};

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
    // From the interface thread: the line is written by a thread of the client's own, and
    // this waits ESPERA_ENVIO at most for the outcome.
    aprs::Envio enviar(const QString& to_call, const QString& mensaje, bool confirma);
    // Set before conectar: run for each reported message; an answer is sent to the sender
    // without a request for acknowledgement and reported as aprs_enviado right after.
    void al_recibir(aprs::Responder responder);
    // Messages left out of the events, once nothing is waiting any more; 0 before. The
    // count is taken: the next call gives only what was left out since.
    int tomar_omitidos();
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
