/*
 * Serves HTTPS on a loopback address, one request per connection, with answers that can be slow,
 * endless, stalled or cut short. One thread accepts connections and gives each its own thread,
 * which does the handshake, reads the request, picks a handler or a fixed route, records the
 * request and sends the answer. Sockets are non-blocking, and waits last at most 50 ms at a time,
 * so that a stop is noticed quickly. The routes, handlers, recorded requests and connection list
 * are shared under one mutex, which is released while a handler runs or an answer is sent.
 */
#include "support/https/servidor_https.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "support/https/autoridad.h"

namespace prueba {
namespace {

using Reloj = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A client that says nothing for this long is dropped.
constexpr auto INACTIVIDAD = 30s;

// Splits a form body or a query into decoded pairs, in order and with duplicates kept. "a=1+2&b"
// gives ("a", "1 2") and ("b", ""). Plus signs turn into spaces before percent-decoding, so that
// an encoded "%2B" survives as a real plus.
QList<QPair<QString, QString>> decodificar(const QByteArray& texto) {
    QList<QPair<QString, QString>> pares;
    for (const QByteArray& par : texto.split('&')) {
        if (par.isEmpty()) continue;
        const qsizetype igual = par.indexOf('=');
        QByteArray clave = igual < 0 ? par : par.left(igual);
        QByteArray valor = igual < 0 ? QByteArray() : par.mid(igual + 1);
        clave.replace('+', ' ');
        valor.replace('+', ' ');
        pares.append({QUrl::fromPercentEncoding(clave), QUrl::fromPercentEncoding(valor)});
    }
    return pares;
}

// With duplicate names the first one wins. A missing name gives a null string, while a name sent
// without a value gives an empty one.
QString primero(const QList<QPair<QString, QString>>& pares, const QString& nombre) {
    for (const auto& [k, v] : pares) {
        if (k == nombre) return v;
    }
    return {};
}

const char* razon(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// A copy that shares no data with the original: the route table may be changed by the
// test while a connection still sends the answer (Qt's shared buffers are freed inside
// Qt, where a race detector cannot see their reference counts).
Respuesta copia_propia(const Respuesta& r) {
    Respuesta c = r;
    c.cuerpo = QByteArray(r.cuerpo.constData(), r.cuerpo.size());
    c.cabeceras.clear();
    for (const auto& [nombre, valor] : r.cabeceras) {
        c.cabeceras.append(qMakePair(QByteArray(nombre.constData(), nombre.size()),
                                     QByteArray(valor.constData(), valor.size())));
    }
    return c;
}

}  // namespace

// The byte depends on its absolute position alone, so a block can be generated, or checked,
// without those before it. Results run from '0' to 'z': position 80 gives 80 % 75 = 5, so '5', and
// position 251 starts again at '0'.
char patron(qint64 i) {
    return char('0' + (i % 251) % 75);
}

QByteArray patron(qint64 desde, qint64 largo) {
    QByteArray b(largo, Qt::Uninitialized);
    for (qint64 i = 0; i < largo; ++i) b[i] = patron(desde + i);
    return b;
}

Respuesta Respuesta::json(QByteArray cuerpo, int status) {
    Respuesta r;
    r.status = status;
    r.cuerpo = std::move(cuerpo);
    r.cabeceras.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return r;
}

Respuesta Respuesta::redireccion(const QString& destino, int status) {
    Respuesta r;
    r.status = status;
    r.cabeceras.append(qMakePair(QByteArray("Location"), destino.toUtf8()));
    r.cuerpo = "moved";
    return r;
}

// One byte per block, with a pause between blocks but none after the last: 10 bytes at 100 ms take
// at least 900 ms.
Respuesta Respuesta::goteo(qint64 largo, std::chrono::milliseconds pausa) {
    Respuesta r;
    r.generado = largo;
    r.bloque = 1;
    r.pausa = pausa;
    return r;
}

// The length is the largest qint64, so in practice the body goes on until the client leaves or the
// server stops. It goes out chunked because no length is announced.
Respuesta Respuesta::sin_fin() {
    Respuesta r;
    r.generado = std::numeric_limits<qint64>::max();
    r.sin_longitud = true;
    r.bloque = 64 * 1024;
    return r;
}

// The body is generated block by block, so memory holds about 256 KiB of it at a time, whatever
// `largo` is.
Respuesta Respuesta::enorme(qint64 largo) {
    Respuesta r;
    r.generado = largo;
    r.bloque = 256 * 1024;
    return r;
}

Respuesta Respuesta::html(int status) {
    Respuesta r;
    r.status = status;
    r.cuerpo =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta name=\"viewport\" "
        "content=\"width=device-width, initial-scale=1\"><title>Sign in</title></head>\n"
        "<body><form method=\"post\"><input name=\"user\"></form></body></html>\n";
    r.cabeceras.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    return r;
}

QString Peticion::parametro(const QString& nombre) const {
    return primero(decodificar(consulta.toLatin1()), nombre);
}

QString Peticion::campo(const QString& nombre) const {
    return primero(formulario(), nombre);
}

QList<QPair<QString, QString>> Peticion::formulario() const {
    return decodificar(cuerpo);
}

// What the threads share. `mutex` guards the routes, handlers, requests and connections; the
// address, port, socket and context are set before the accepting thread starts and do not change
// while it runs.
struct ServidorHttps::Estado {
    QString direccion;
    quint16 puerto = 0;
    int escucha = -1;
    SSL_CTX* ctx = nullptr;
    std::atomic<bool> parar{false};
    std::thread aceptador;

    mutable std::mutex mutex;
    std::condition_variable cambio;
    QMap<QString, Respuesta> rutas;
    QMap<QString, ServidorHttps::Manejador> manejadores;
    std::vector<Peticion> peticiones;
    // The flag is shared with the thread itself, so it stays valid when the vector moves or erases
    // the entry.
    struct Conexion {
        std::thread hilo;
        std::shared_ptr<std::atomic<bool>> terminada;
    };
    std::vector<Conexion> conexiones;

    ~Estado() {
        // Runs after the server's destructor has joined the threads, and also when its constructor
        // throws, hence the check on a socket that may never have opened. SSL_CTX_free() accepts
        // null.
        if (escucha >= 0) ::close(escucha);
        SSL_CTX_free(ctx);
    }

    // Waits for `eventos` on `fd` in short slices so that a stop is seen at once.
    bool esperar(int fd, short eventos, Reloj::time_point limite) const {
        while (!parar.load()) {
            pollfd p{fd, eventos, 0};
            const int r = ::poll(&p, 1, 50);
            // A hang-up or a socket error also counts as ready; the next SSL call then reports it.
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
            if (Reloj::now() > limite) return false;
        }
        return false;
    }

    // Sleeps, ending early when the server stops.
    bool dormir(std::chrono::milliseconds tiempo) const {
        const auto limite = Reloj::now() + tiempo;
        while (Reloj::now() < limite) {
            if (parar.load()) return false;
            // The time left may already be negative here, in which case sleep_for() returns at
            // once.
            std::this_thread::sleep_for(std::min<Reloj::duration>(20ms, limite - Reloj::now()));
        }
        return !parar.load();
    }

    // Decides whether a failed SSL call may be repeated, and waits until the socket is ready for
    // it. It must directly follow that call on the same thread, since SSL_get_error() also looks
    // at the thread's error queue. The deadline starts afresh each time, so it limits silence and
    // not the whole exchange. A closed connection or a real error gives false.
    bool reintentar(SSL* ssl, int fd, int r) const {
        const int error = SSL_get_error(ssl, r);
        const auto limite = Reloj::now() + INACTIVIDAD;
        if (error == SSL_ERROR_WANT_READ) return esperar(fd, POLLIN, limite);
        if (error == SSL_ERROR_WANT_WRITE) return esperar(fd, POLLOUT, limite);
        return false;
    }

    bool escribir(SSL* ssl, int fd, const char* datos, qint64 largo) const {
        while (largo > 0) {
            // SSL_write() takes an int, so a long buffer goes in pieces of at most 1 MiB. After a
            // wait the loop repeats the call with the same pointer and length, as OpenSSL requires
            // by default.
            const int r = SSL_write(ssl, datos, int(std::min<qint64>(largo, 1 << 20)));
            if (r > 0) {
                datos += r;
                largo -= r;
            } else if (!reintentar(ssl, fd, r)) {
                return false;
            }
        }
        return true;
    }
    bool escribir(SSL* ssl, int fd, const QByteArray& b) const {
        return escribir(ssl, fd, b.constData(), b.size());
    }

    // Reads until `entrada` holds at least `minimo` bytes; false when the client left.
    bool leer(SSL* ssl, int fd, QByteArray& entrada, qint64 minimo) const {
        char buf[16 * 1024];
        // One read may bring more than was asked for; the surplus stays in `entrada`, which is how
        // the start of a body can arrive with the headers.
        while (entrada.size() < minimo) {
            const int r = SSL_read(ssl, buf, sizeof buf);
            if (r > 0) {
                entrada.append(buf, r);
            } else if (!reintentar(ssl, fd, r)) {
                return false;
            }
        }
        return true;
    }

    // Reads the head up to the blank line, then as many body bytes as Content-Length states. Gives
    // nothing if the client leaves, if the head passes 64 KiB without ending, or if the request
    // line has fewer than three parts; the connection is then closed without an answer or a
    // record.
    std::optional<Peticion> leer_peticion(SSL* ssl, int fd) const {
        QByteArray entrada;
        qsizetype fin;
        while ((fin = entrada.indexOf("\r\n\r\n")) < 0) {
            // Asking for one byte more than is held makes leer() return as soon as anything new
            // arrives.
            if (entrada.size() > 64 * 1024 || !leer(ssl, fd, entrada, entrada.size() + 1)) {
                return std::nullopt;
            }
        }
        // Splitting at "\n" leaves a "\r" on the lines, which the trimming below removes.
        const QList<QByteArray> lineas = entrada.left(fin).split('\n');
        const QList<QByteArray> inicio = lineas.value(0).trimmed().split(' ');
        if (inicio.size() < 3) return std::nullopt;
        Peticion p;
        p.metodo = inicio[0];
        const QByteArray destino = inicio[1];
        const qsizetype interrogacion = destino.indexOf('?');
        p.ruta = QString::fromUtf8(interrogacion < 0 ? destino : destino.left(interrogacion));
        if (interrogacion >= 0) p.consulta = QString::fromUtf8(destino.mid(interrogacion + 1));
        for (qsizetype i = 1; i < lineas.size(); ++i) {
            const qsizetype dos_puntos = lineas[i].indexOf(':');
            if (dos_puntos <= 0) continue;
            // Names are stored in lower case, so lookups such as "content-length" work however the
            // client wrote them.
            p.cabeceras.insert(lineas[i].left(dos_puntos).trimmed().toLower(),
                               lineas[i].mid(dos_puntos + 1).trimmed());
        }
        // A missing or unreadable length gives 0, and the request then has no body.
        const qint64 largo = p.cabeceras.value("content-length", "0").toLongLong();
        if (largo > 0) {
            // A client that sends this header may hold its body back until it gets the interim
            // answer, so the answer must go out before the body is read.
            if (p.cabeceras.value("expect").toLower() == "100-continue" &&
                !escribir(ssl, fd, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"))) {
                return std::nullopt;
            }
            // The blank line takes four bytes: with fin = 100 and a length of 20, the body starts
            // at 104 and 124 bytes are needed.
            if (!leer(ssl, fd, entrada, fin + 4 + largo)) return std::nullopt;
            p.cuerpo = entrada.mid(fin + 4, largo);
        }
        return p;
    }

    // Holds the connection open, sending nothing, until the client leaves or the server
    // stops.
    void estancar(int fd) const {
        // A time-out is the one poll result that continues the wait, so bytes from the client end
        // it as well as a hang-up. No inactivity limit applies here.
        while (!parar.load()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) != 0) return;
        }
    }

    // Sends the answer; false when the connection must be dropped without a goodbye.
    bool responder(SSL* ssl, int fd, const Respuesta& r) const {
        if (r.demora.count() > 0 && !dormir(r.demora)) return false;
        // A generated length takes precedence over `cuerpo`, even when it is 0.
        const qint64 total = r.generado >= 0 ? r.generado : r.cuerpo.size();
        QByteArray cabecera = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + razon(r.status) +
                              "\r\nConnection: close\r\n";
        // The announced length is the full total even when the answer will be cut or stalled, so
        // the client can tell that bytes are missing.
        cabecera += r.sin_longitud ? QByteArray("Transfer-Encoding: chunked\r\n")
                                   : "Content-Length: " + QByteArray::number(total) + "\r\n";
        for (const auto& [nombre, valor] : r.cabeceras) cabecera += nombre + ": " + valor + "\r\n";
        cabecera += "\r\n";
        if (!escribir(ssl, fd, cabecera)) return false;

        qint64 enviado = 0;
        while (enviado < total) {
            // Blocks are shortened so that the stall falls on the exact byte: with 100 bytes in
            // blocks of 40 and a stall at 50, it sends 40, then 10, then holds. If a stall and a
            // cut are set at the same byte, the stall comes first.
            if (r.estancar_en >= 0 && enviado >= r.estancar_en) {
                estancar(fd);
                return false;
            }
            qint64 largo = std::min(r.bloque, total - enviado);
            if (r.estancar_en > enviado) largo = std::min(largo, r.estancar_en - enviado);
            if (r.cortar_en >= 0) {
                // A cut at 0 still sends the status line and headers, and drops the connection
                // before the first body byte.
                if (enviado >= r.cortar_en) return false;
                largo = std::min(largo, r.cortar_en - enviado);
            }
            const QByteArray trozo =
                r.generado >= 0 ? patron(enviado, largo) : r.cuerpo.mid(enviado, largo);
            QByteArray salida;
            // Each chunk is preceded by its size in hexadecimal: 26 bytes are announced as "1a".
            if (r.sin_longitud) salida = QByteArray::number(largo, 16) + "\r\n" + trozo + "\r\n";
            if (!escribir(ssl, fd, r.sin_longitud ? salida : trozo)) return false;
            enviado += largo;
            if (r.pausa.count() > 0 && enviado < total && !dormir(r.pausa)) return false;
        }
        // The loop ends before testing a limit equal to the total, so both limits are tested again
        // here. A limit beyond the total is never reached, and the answer ends normally.
        if (r.estancar_en >= 0 && enviado >= r.estancar_en) {
            estancar(fd);
            return false;
        }
        if (r.cortar_en >= 0 && enviado >= r.cortar_en) return false;
        // The empty chunk marks the end of a chunked body; the cut and stalled paths return before
        // it, which leaves the body visibly unfinished.
        return !r.sin_longitud || escribir(ssl, fd, QByteArray("0\r\n\r\n"));
    }

    // Body of a connection's thread, from handshake to close. It owns `fd`.
    void atender(int fd) {
        std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx), &SSL_free);
        if (ssl && SSL_set_fd(ssl.get(), fd) == 1) {
            bool listo = false;
            // On a non-blocking socket the handshake takes several calls, with a wait between
            // them, until SSL_accept() returns 1.
            for (int r; !(listo = (r = SSL_accept(ssl.get())) == 1);) {
                if (!reintentar(ssl.get(), fd, r)) break;
            }
            if (listo) {
                if (auto p = leer_peticion(ssl.get(), fd)) {
                    Respuesta r;
                    ServidorHttps::Manejador manejador;
                    {
                        // The handler or the answer is copied under the lock and used after it is
                        // released, so a handler may take its time and call the server's own
                        // methods. A handler wins over a fixed answer for the same path, and an
                        // unknown path gets a 404.
                        std::lock_guard lock(mutex);
                        manejador = manejadores.value(p->ruta);
                        if (!manejador) {
                            r = copia_propia(
                                rutas.value(p->ruta, Respuesta::json("not found", 404)));
                        }
                    }
                    if (manejador) r = manejador(*p);
                    {
                        // Recorded after the handler and before the answer: a client that has its
                        // answer is already counted, but a handler that calls contar() does not
                        // find its own request. `p` is moved from here and must not be read
                        // afterwards.
                        std::lock_guard lock(mutex);
                        peticiones.push_back(std::move(*p));
                    }
                    cambio.notify_all();
                    // The TLS closing message is sent just for a complete answer; without it the
                    // client sees the connection break off.
                    if (responder(ssl.get(), fd, r)) SSL_shutdown(ssl.get());
                }
            }
        }
        // SSL_set_fd() does not hand over the socket, so it is closed here explicitly, whichever
        // way the exchange went.
        ERR_clear_error();
        ::close(fd);
    }

    void aceptar() {
        while (!parar.load()) {
            {
                // A server that runs for hours must not keep every finished thread, and a
                // test that counts the process's threads must not see them.
                std::lock_guard lock(mutex);
                // Joining under the lock cannot deadlock: a thread sets its flag as its last step,
                // after its final use of the mutex, so the join returns almost at once.
                std::erase_if(conexiones, [](Conexion& c) {
                    if (!c.terminada->load()) return false;
                    c.hilo.join();
                    return true;
                });
            }
            pollfd p{escucha, POLLIN, 0};
            // Waking every 50 ms lets the loop see a stop and collect finished threads even when
            // no client comes.
            if (::poll(&p, 1, 50) <= 0) continue;
            // accept4() does not inherit the listening socket's flags, and reintentar() needs a
            // non-blocking connection to keep its time limits.
            const int fd = ::accept4(escucha, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lock(mutex);
            auto terminada = std::make_shared<std::atomic<bool>>(false);
            conexiones.push_back({std::thread([this, fd, terminada] {
                                      atender(fd);
                                      terminada->store(true);
                                  }),
                                  terminada});
        }
    }
};

ServidorHttps::ServidorHttps(const QString& direccion, Opciones opciones)
    : e_(std::make_unique<Estado>()) {
    // A client that hangs up mid-answer must not kill the test program.
    static std::once_flag sin_sigpipe;
    std::call_once(sin_sigpipe, [] { ::signal(SIGPIPE, SIG_IGN); });

    const Autoridad& ca = opciones.ca ? *opciones.ca : Autoridad::global();
    e_->direccion = direccion;
    // Without explicit names the certificate is issued for the listening address, which is the
    // host that base() puts in its URLs.
    e_->ctx =
        ca.contexto_servidor(opciones.nombres_certificado.isEmpty() ? QStringList{direccion}
                                                                    : opciones.nombres_certificado);

    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    if (::inet_pton(AF_INET, direccion.toLatin1().constData(), &dir.sin_addr) != 1) {
        throw std::invalid_argument("not an IPv4 address");
    }
    e_->escucha = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int si = 1;
    ::setsockopt(e_->escucha, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
    socklen_t largo = sizeof dir;
    // The port in `dir` is still 0, so the system picks a free one, and getsockname() writes it
    // back into `dir`.
    if (e_->escucha < 0 ||
        ::bind(e_->escucha, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0 ||
        ::listen(e_->escucha, 64) != 0 ||
        ::getsockname(e_->escucha, reinterpret_cast<sockaddr*>(&dir), &largo) != 0) {
        throw std::runtime_error("test HTTPS server: cannot listen");
    }
    e_->puerto = ntohs(dir.sin_port);
    // Started last, once the socket, port and context are ready, since the thread uses them
    // without a lock.
    e_->aceptador = std::thread([e = e_.get()] { e->aceptar(); });
}

ServidorHttps::~ServidorHttps() {
    // The order matters: the accepting thread must be gone before the list is walked without the
    // lock. Taking the lock for these joins could deadlock, because a connection still running
    // needs it to record its request. A handler in progress delays the destructor until it
    // returns.
    e_->parar.store(true);
    e_->aceptador.join();
    // No thread adds connections any more.
    for (auto& c : e_->conexiones) c.hilo.join();
}

// Replaces an earlier answer for the path, also while the server runs; an answer already being
// sent keeps its own copy. A handler set for the same path still takes precedence.
void ServidorHttps::ruta(const QString& ruta, Respuesta respuesta) {
    std::lock_guard lock(e_->mutex);
    e_->rutas.insert(ruta, std::move(respuesta));
}

void ServidorHttps::ruta(const QString& ruta, Manejador manejador) {
    std::lock_guard lock(e_->mutex);
    e_->manejadores.insert(ruta, std::move(manejador));
}

QString ServidorHttps::direccion() const {
    return e_->direccion;
}
quint16 ServidorHttps::puerto() const {
    return e_->puerto;
}

QString ServidorHttps::base() const {
    return QStringLiteral("https://%1:%2").arg(e_->direccion).arg(e_->puerto);
}

QString ServidorHttps::url(const QString& ruta) const {
    return base() + ruta;
}

// Returns a copy, so the caller can go through it while new requests arrive.
std::vector<Peticion> ServidorHttps::peticiones() const {
    std::lock_guard lock(e_->mutex);
    return e_->peticiones;
}

// `ruta` is compared without the query: a request for "/a?x=1" counts for "/a".
int ServidorHttps::contar(const QString& ruta) const {
    std::lock_guard lock(e_->mutex);
    return int(std::count_if(e_->peticiones.begin(), e_->peticiones.end(),
                             [&](const Peticion& p) { return p.ruta == ruta; }));
}

// Counts connections from their acceptance, so one still in its handshake, or one that never sends
// a request, is included.
int ServidorHttps::conexiones_abiertas() const {
    std::lock_guard lock(e_->mutex);
    return int(std::count_if(e_->conexiones.begin(), e_->conexiones.end(),
                             [](const Estado::Conexion& c) { return !c.terminada->load(); }));
}

// `n` is a total since the server was made, not a number of new requests, so requests already
// recorded count and the call may return at once. False on time-out.
bool ServidorHttps::esperar_peticiones(int n, std::chrono::milliseconds limite) {
    std::unique_lock lock(e_->mutex);
    return e_->cambio.wait_for(lock, limite, [&] { return int(e_->peticiones.size()) >= n; });
}

}  // namespace prueba
