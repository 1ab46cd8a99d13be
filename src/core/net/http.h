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

struct Respuesta {
    int status = 0;     // HTTP status; 0 when no answer came
    QByteArray cuerpo;  // the body as received
    QString error;      // human-readable transport failure; empty when an answer came
    bool respondio() const { return error.isEmpty(); }
};

// Process-wide set-up; call once before any thread makes a request (calls made before
// it do it themselves, once).
void iniciar();

// A body held in memory larger than this is refused as a transport failure.
inline constexpr qint64 LIMITE_CUERPO = 64 * 1024 * 1024;

// `timeout` bounds the connection and each wait for data.
Respuesta get(const QString& url, const Campos& query = {},
              std::chrono::milliseconds timeout = std::chrono::seconds(15));
Respuesta post_form(const QString& url, const Campos& campos,
                    std::chrono::milliseconds timeout = std::chrono::seconds(15));

// Streamed GET: the body reaches `bloque` in pieces of at most 64 KiB. `bloque` returns
// false to stop (a cancel or a write failure). `progreso` gets (received, total), total
// being 0 when the server did not say. `cancelado`, when given, is asked about once a
// second and whenever data arrives; true stops the transfer. The body of a non-2xx answer
// is not streamed: it lands in `cuerpo` of the result.
struct Flujo {
    std::function<bool(std::span<const char>)> bloque;
    std::function<void(qint64 recibido, qint64 total)> progreso;
    std::function<bool()> cancelado;
};
Respuesta descargar(const QString& url, const Flujo& flujo,
                    std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace http
