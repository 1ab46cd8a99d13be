#pragma once
// The contest auto-responder, run on the APRS receive thread for each reported message:
// it decides (`procesar`), records the contact in the contest and hands back the reply;
// the logbook copy is made on a thread of its own, which raises qso_concurso. A logbook
// held busy by another program is waited for and tried again; what still fails is
// reported in qso_concurso, so nothing is lost without the operator seeing it.
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/aprs/client.h"
#include "core/events.h"

namespace concursos {

class Respondedor {
public:
    struct Servicios {
        std::function<QString()> my_call;  // the station callsign setting
        Emit emitir;
        std::function<QDateTime()> ahora;  // UTC; the system clock when empty
        // The decision is tried this many times while the file is busy (each attempt
        // waits up to SQLite's 5 s): the receive thread waits meanwhile, and the server
        // keeps the lines.
        int intentos_decision = 3;
        // A contact waits this long at most for a busy logbook, tried every pausa_libro.
        std::chrono::milliseconds espera_libro{std::chrono::minutes(2)};
        std::chrono::milliseconds pausa_libro{2000};
    };

    explicit Respondedor(Servicios servicios);
    // Waits about a second at most for a contact being logged.
    ~Respondedor();
    Respondedor(const Respondedor&) = delete;
    Respondedor& operator=(const Respondedor&) = delete;

    // The reply to send to `from_call`, or nothing. A new contact goes to the logbook once
    // the reply went out (`despues`), so its report follows the reply's.
    std::optional<aprs::Contestacion> responder(const QString& from_call, const QString& destino,
                                                const QString& mensaje);

private:
    struct Nucleo;
    std::shared_ptr<Nucleo> n_;
};

// True for SQLite's "busy" and "locked": another connection holds the file.
bool ocupado(int codigo);

}  // namespace concursos
