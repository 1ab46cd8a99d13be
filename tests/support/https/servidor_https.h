#pragma once
// An HTTPS/1.1 server on a loopback address for tests: fixture answers per path, slow,
// stalled and cut answers, redirects, large generated bodies with or without a length,
// and a record of every request it read. Its certificate comes from a throwaway CA
// (Autoridad::global() unless another is given).
//
//   prueba::ServidorHttps srv("127.0.2.1");
//   srv.ruta("/api/rooms4.json", prueba::Respuesta::json(R"([{"room":"A"}])"));
//   http::get(srv.url("/api/rooms4.json"));
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace prueba {

class Autoridad;

struct Respuesta {
    int status = 200;
    QByteArray cuerpo;
    QList<QPair<QByteArray, QByteArray>> cabeceras;
    // Wait before the status line is sent.
    std::chrono::milliseconds demora{0};
    // When >= 0, the body is this many bytes of patron() made while sending.
    qint64 generado = -1;
    // Chunked transfer coding: the client is not told the length.
    bool sin_longitud = false;
    // When >= 0, the connection is dropped after this many body bytes.
    qint64 cortar_en = -1;
    // When >= 0, nothing more is sent after this many body bytes until the client leaves.
    qint64 estancar_en = -1;
    // The body goes out in blocks of `bloque` bytes with `pausa` between them.
    qint64 bloque = 16 * 1024;
    std::chrono::milliseconds pausa{0};

    static Respuesta json(QByteArray cuerpo, int status = 200);
    static Respuesta redireccion(const QString& destino, int status = 302);
};

// One request as the server read it.
struct Peticion {
    QByteArray metodo;
    QString ruta;      // path without the query
    QString consulta;  // raw query, without "?"
    QByteArray cuerpo;
    QMap<QByteArray, QByteArray> cabeceras;  // names in lower case

    // Decoded query parameter / form field (application/x-www-form-urlencoded); the first
    // of that name, or an empty text.
    QString parametro(const QString& nombre) const;
    QString campo(const QString& nombre) const;
    QList<QPair<QString, QString>> formulario() const;
};

// Byte `i` of every generated body; period 251, so a misplaced block shows.
char patron(qint64 i);
QByteArray patron(qint64 desde, qint64 largo);

class ServidorHttps {
public:
    struct Opciones {
        const Autoridad* ca = nullptr;  // Autoridad::global() when null
        // Names on the certificate; the address itself when empty.
        QStringList nombres_certificado;
    };

    explicit ServidorHttps(const QString& direccion, Opciones opciones);
    explicit ServidorHttps(const QString& direccion = QStringLiteral("127.0.2.1"))
        : ServidorHttps(direccion, Opciones{}) {}
    ~ServidorHttps();  // ends every connection, stalled ones too, and joins its threads
    ServidorHttps(const ServidorHttps&) = delete;
    ServidorHttps& operator=(const ServidorHttps&) = delete;

    // What `ruta` answers (exact path, query ignored); other paths answer 404.
    void ruta(const QString& ruta, Respuesta respuesta);
    // An answer made for each request, on the connection's thread, for documents that
    // change while the server runs. It wins over a fixed answer for the same path.
    using Manejador = std::function<Respuesta(const Peticion&)>;
    void ruta(const QString& ruta, Manejador manejador);

    QString direccion() const;
    quint16 puerto() const;
    QString base() const;  // https://address:port
    QString url(const QString& ruta) const;

    std::vector<Peticion> peticiones() const;
    int contar(const QString& ruta) const;
    // True once `n` requests have been read (waits at most `limite`).
    bool esperar_peticiones(int n, std::chrono::milliseconds limite = std::chrono::seconds(30));

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

}  // namespace prueba
