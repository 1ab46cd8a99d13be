#pragma once
// The one HTTPS client of the program (libcurl). Blocking calls, safe from any thread.
// Certificates are always verified; redirects are followed to HTTPS addresses only; no
// other protocol is ever fetched.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <functional>
#include <span>

namespace http {

using Campos = QList<QPair<QString, QString>>;

// Why a transfer ended without a whole answer.
enum class Fallo {
    ninguno,
    red,               // connection, TLS, protocol or a cut answer
    sin_datos,         // nothing arrived for the time-out
    plazo,             // the whole transfer outlasted its deadline
    cancelado,         // the caller stopped it (cancel flag or a refused block)
    demasiado_grande,  // the body is over the limit of the call
};

struct Respuesta {
    int status = 0;     // HTTP status; 0 when no answer came
    QByteArray cuerpo;  // the body as received
    QString error;      // human-readable transport failure; empty when an answer came
    Fallo fallo = Fallo::ninguno;
    bool respondio() const { return error.isEmpty(); }
};

// Process-wide set-up; call once before any thread makes a request (calls made before
// it do it themselves, once).
void iniciar();

// A body held in memory larger than this is refused as a transport failure.
inline constexpr qint64 LIMITE_CUERPO = 64 * 1024 * 1024;
// No request outlives this, whatever a server sends (a byte every few seconds keeps every
// wait for data short).
inline constexpr std::chrono::milliseconds PLAZO{std::chrono::seconds(30)};

struct Opciones {
    // Bounds the connection and each wait for data.
    std::chrono::milliseconds timeout{std::chrono::seconds(15)};
    // Bounds the whole transfer, redirects included.
    std::chrono::milliseconds plazo = PLAZO;
    // Largest body accepted, held in memory or streamed; a Content-Length over it is
    // refused before any of the body is taken.
    qint64 limite = LIMITE_CUERPO;
    // Off, a redirect is the answer itself (status and Location as they came).
    bool redirecciones = true;
};

// The forms that take only `timeout` bound the whole transfer by the larger of PLAZO and
// two such waits.
Respuesta get(const QString& url, const Campos& query, const Opciones& opciones);
Respuesta get(const QString& url, const Campos& query = {},
              std::chrono::milliseconds timeout = std::chrono::seconds(15));
Respuesta post_form(const QString& url, const Campos& campos, const Opciones& opciones);
Respuesta post_form(const QString& url, const Campos& campos,
                    std::chrono::milliseconds timeout = std::chrono::seconds(15));

// Streamed GET: the body reaches `bloque` in pieces of at most 64 KiB. `bloque` returns
// false to stop (a cancel or a write failure). `progreso` gets (received, total), total
// being 0 when the server did not say. `cancelado`, when given, is asked about once a
// second and whenever data arrives; true stops the transfer. The body of a non-2xx answer
// is not streamed: it lands in `cuerpo` of the result. A body over `limite` of the options
// stops the transfer (Fallo::demasiado_grande) before the block that would pass it.
struct Flujo {
    std::function<bool(std::span<const char>)> bloque;
    std::function<void(qint64 recibido, qint64 total)> progreso;
    std::function<bool()> cancelado;
};
Respuesta descargar(const QString& url, const Flujo& flujo, const Opciones& opciones);
Respuesta descargar(const QString& url, const Flujo& flujo,
                    std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace http
