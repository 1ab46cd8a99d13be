#include "core/aprs/client.h"

#include <QDateTime>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "core/aprs/cuota.h"
#include "core/aprs/lineas.h"
#include "core/aprs/packet.h"
#include "core/aprs/repetidos.h"
#include "core/aprs/tcp.h"
#include "core/config.h"
#include "core/core.h"
#include "core/diagnostico.h"
#include "core/entorno.h"
#include "core/hilos/guarda.h"
#include "core/hilos/hilos.h"
#include "core/hilos/parada.h"

namespace aprs {

bool toca_baliza(double ahora, double ultima_baliza, int intervalo, bool activo) {
    return activo && ahora - ultima_baliza > intervalo;
}

}  // namespace aprs

namespace {

constexpr auto ESPERA_CONEXION = std::chrono::seconds(30);
// How often the receive loop looks at `activo` while the server is silent.
constexpr auto PASO_LECTURA = std::chrono::milliseconds(250);
constexpr qsizetype BLOQUE = 1024;
// An unfinished line longer than this is dropped: APRS-IS lines are a few hundred bytes.
constexpr qsizetype LARGO_MAXIMO = 64 * 1024;
constexpr auto ESPERA_CIERRE = std::chrono::seconds(1);
// Reconnection: the first wait, its doubling bound, and how long a connection must have
// lasted for the next loss to start again from the first wait.
constexpr auto REINTENTO_MINIMO = std::chrono::seconds(2);
constexpr auto REINTENTO_MAXIMO = std::chrono::seconds(120);
constexpr auto CONEXION_ESTABLE = std::chrono::seconds(60);
// Messages from the form waiting to be written at most; a line that cannot go out soon
// is better refused at once.
constexpr std::size_t ENVIOS_MAXIMO = 32;

// The events handed to the interface and not yet handled (or dropped): each holds a
// ficha, and letting it go makes room.
class EnCola {
public:
    // Room for one more, waiting up to `espera`; false when there is none or on close.
    bool reservar(std::chrono::milliseconds espera) {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, espera, [this] { return cerrada_ || n_ < APRSClient::EN_COLA_MAXIMO; });
        if (cerrada_ || n_ >= APRSClient::EN_COLA_MAXIMO) return false;
        ++n_;
        return true;
    }
    // For a room reserved: let go when the event is gone.
    static std::shared_ptr<const void> ficha(const std::shared_ptr<EnCola>& c) {
        return std::shared_ptr<const void>(c.get(), [c](const void*) { c->soltar(); });
    }
    bool vacia() {
        std::lock_guard lock(m_);
        return n_ == 0;
    }
    void cerrar() {
        {
            std::lock_guard lock(m_);
            cerrada_ = true;
        }
        cv_.notify_all();
    }

private:
    void soltar() {
        {
            std::lock_guard lock(m_);
            --n_;
        }
        cv_.notify_all();
    }
    std::mutex m_;
    std::condition_variable cv_;
    int n_ = 0;
    bool cerrada_ = false;
};

// A message from the form, between enviar and the writer thread.
struct Pedido {
    QString destino;
    QString texto;
    QString linea;
    std::mutex m;
    std::condition_variable cv;
    std::optional<bool> hecho;
    bool abandonado = false;  // enviar stopped waiting: the outcome goes out as an event
};

}  // namespace

struct APRSClient::Nucleo : std::enable_shared_from_this<Nucleo> {
    std::shared_ptr<Config> cfg;
    Emit salida;
    aprs::Reloj reloj;

    std::atomic<bool> activo{false};
    std::atomic<bool> cerrado{false};
    std::atomic<bool> iniciado{false};
    // Wakes the reconnection wait when the client closes.
    Parada cierre;
    std::atomic<long long> contador{1};
    // Receive thread only.
    aprs::Repetidos vistos{std::chrono::seconds(REPETIDOS)};
    aprs::Cuota errores_consola;
    bool desbordada = false;
    // Set before the receive thread starts.
    aprs::Responder responder;

    std::shared_ptr<EnCola> en_cola = std::make_shared<EnCola>();
    std::atomic<int> omitidos{0};

    std::mutex envios_mutex;
    std::condition_variable envios_cv;
    std::deque<std::shared_ptr<Pedido>> envios;
    bool escritor = false;

    std::mutex sock_mutex;
    std::shared_ptr<ConexionTcp> sock;
    // Held for each whole line, so the writers' lines never interleave.
    std::mutex escritura;
    // Every event goes out inside a use of it; once cerrar has closed it, none does.
    Guarda emision;

    // Every thread of the client; its end waits a little for them.
    Hilos hilos;

    std::shared_ptr<ConexionTcp> conexion() {
        std::lock_guard lock(sock_mutex);
        return sock;
    }

    void emitir(Evento e) {
        if (const Guarda::Uso uso(emision); uso && !cerrado.load()) salida(std::move(e));
    }

    QString my_call() const { return cfg->get(&Ajustes::my_call); }

    bool lanzar(std::function<void(Nucleo&)> trabajo);
    std::shared_ptr<ConexionTcp> abrir();
    bool usar(const std::shared_ptr<ConexionTcp>& c);
    void conectar();
    void sesion(std::shared_ptr<ConexionTcp> c);
    void cerrar();
    void baliza();
    bool _send(const QString& texto);
    void _rx_loop(const std::shared_ptr<ConexionTcp>& c);
    void _procesar(const QString& linea);
    bool para_mi(const QString& destino) const;
    bool reservar();
    void informar_consola();
    aprs::Envio enviar(const QString& to_call, const QString& mensaje, bool confirma);
    void escribir();
};

// The thread keeps the client's state alive; the client's destructor waits a little for it.
bool APRSClient::Nucleo::lanzar(std::function<void(Nucleo&)> trabajo) {
    try {
        hilos.lanzar([n = shared_from_this(), trabajo = std::move(trabajo)] {
            try {
                trabajo(*n);
            } catch (const std::exception& e) {
                qCWarning(log_aprs, "APRS thread failed: %s", e.what());
                n->emitir(ev::error{QString::fromUtf8(e.what())});
            }
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// A new connection to the configured server, or nothing.
std::shared_ptr<ConexionTcp> APRSClient::Nucleo::abrir() {
    const QString host = cfg->get(&Ajustes::aprs_host).trimmed();
    bool ok = false;
    const int puerto = entorno::o("APRS_PORT", cfg->get(&Ajustes::aprs_port)).trimmed().toInt(&ok);
    if (!ok) return nullptr;
    return ConexionTcp::abrir(host, puerto, ESPERA_CONEXION, [this] { return cerrado.load(); });
}

// Makes `c` the connection writers use, and logs in on it; false once closed.
bool APRSClient::Nucleo::usar(const std::shared_ptr<ConexionTcp>& c) {
    {
        std::lock_guard lock(sock_mutex);
        if (cerrado.load()) return false;
        sock = c;
        activo = true;
    }
    const QString call = my_call();
    _send(aprs::linea_login(call, QString::fromLatin1(core::APP_VERSION)));
    _send(aprs::linea_filtro(call));
    return true;
}

// The first attempt fails silently and is not repeated: a wrong host or port is a matter
// of settings. Once connected, a lost line is tried again until the client closes.
void APRSClient::Nucleo::conectar() {
    if (cerrado.load() || iniciado.exchange(true)) return;
    auto c = abrir();
    if (!c || !usar(c)) return;
    lanzar([c](Nucleo& n) { n.sesion(c); });
}

void APRSClient::Nucleo::sesion(std::shared_ptr<ConexionTcp> c) {
    auto espera = std::chrono::duration_cast<std::chrono::milliseconds>(REINTENTO_MINIMO);
    for (bool repuesta = false;; repuesta = true) {
        if (repuesta) emitir(ev::aprs_conexion{true});
        const auto inicio = std::chrono::steady_clock::now();
        _rx_loop(c);
        c.reset();
        if (cerrado.load()) return;
        emitir(ev::aprs_conexion{false});
        if (std::chrono::steady_clock::now() - inicio >= CONEXION_ESTABLE) {
            espera = REINTENTO_MINIMO;
        }
        while (!c) {
            if (cierre.wait(espera)) return;
            espera = std::min<std::chrono::milliseconds>(espera * 2, REINTENTO_MAXIMO);
            c = abrir();
        }
        if (!usar(c)) return;
    }
}

void APRSClient::Nucleo::cerrar() {
    cerrado = true;
    cierre.set();
    en_cola->cerrar();
    { std::lock_guard lock(envios_mutex); }
    envios_cv.notify_all();
    std::shared_ptr<ConexionTcp> c;
    {
        // Under the lock that conectar sets it under, so a connection made meanwhile cannot
        // leave it true.
        std::lock_guard lock(sock_mutex);
        activo = false;
        c = std::move(sock);
    }
    if (c) c->cortar();
    emision.cerrar();
}

void APRSClient::Nucleo::baliza() {
    const Ajustes a = cfg->valores();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(reloj().time_since_epoch());
    const auto linea = aprs::linea_baliza(a.my_call, a.aprs_ssid, a.aprs_lat, a.aprs_lon,
                                          QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC));
    if (linea) _send(*linea);
}

bool APRSClient::Nucleo::_send(const QString& texto) {
    const auto c = conexion();
    if (!c) return false;
    const QByteArray datos = texto.toUtf8();
    std::lock_guard lock(escritura);
    if (c->enviar_todo(datos)) return true;
    // A line written in part leaves the stream unusable: end it rather than glue the next
    // line to a fragment. The receive loop then sees the end and the session reconnects.
    c->cortar();
    return false;
}

void APRSClient::Nucleo::_rx_loop(const std::shared_ptr<ConexionTcp>& c) {
    QByteArray buffer;
    QByteArray bloque;
    while (activo.load()) {
        const auto r = c->leer(bloque, BLOQUE, PASO_LECTURA);
        if (r == ConexionTcp::Lectura::fin) break;
        informar_consola();
        if (r == ConexionTcp::Lectura::espera) continue;
        buffer += bloque;
        // Lines are split as bytes and each decoded whole, so a character split between
        // two reads stays one character.
        qsizetype inicio = 0;
        for (qsizetype fin; activo.load() && (fin = buffer.indexOf('\n', inicio)) >= 0;
             inicio = fin + 1) {
            if (buffer.at(inicio) == '#') continue;
            _procesar(aprs::texto_recibido(buffer.mid(inicio, fin - inicio)).trimmed());
        }
        buffer.remove(0, inicio);
        if (buffer.size() > LARGO_MAXIMO) buffer.clear();
    }
    std::lock_guard lock(sock_mutex);
    if (sock == c) sock.reset();
}

// A long wait only when the interface has just fallen behind: while it stays behind, the
// messages are counted without waiting, so that reading, acknowledging and the contest
// replies go on.
bool APRSClient::Nucleo::reservar() {
    const bool hay = en_cola->reservar(desbordada ? std::chrono::milliseconds(0) : ESPERA_COLA);
    desbordada = !hay;
    if (!hay) ++omitidos;
    return hay;
}

void APRSClient::Nucleo::informar_consola() {
    if (const int n = errores_consola.omitidos(std::chrono::steady_clock::now()); n > 0) {
        std::printf("Error parsing packet: (%d more lines left out)\n", n);
        std::fflush(stdout);
    }
}

void APRSClient::Nucleo::_procesar(const QString& linea) {
    const aprs::Parseo r = aprs::parsear(linea);
    if (!r.paquete) {
        // A server sending garbage must not fill the disk that the output goes to.
        if (errores_consola.admitir(std::chrono::steady_clock::now())) {
            std::printf("Error parsing packet: %s\n", r.error.toUtf8().constData());
            std::fflush(stdout);
        }
        return;
    }
    const aprs::Paquete& p = *r.paquete;
    if (p.mensaje) {
        const QString& numero = p.mensaje->numero;
        if (!numero.isEmpty()) {
            if (para_mi(p.mensaje->destino)) _send(aprs::linea_ack(my_call(), p.origen, numero));
            if (vistos.repetido(p.origen, numero, p.mensaje->texto, reloj())) return;
        }
        const QString destino = p.mensaje->destino.trimmed();
        if (reservar()) {
            emitir(ev::aprs_msg{p.origen, destino, p.mensaje->texto, omitidos.exchange(0),
                                EnCola::ficha(en_cola)});
        }
        if (!responder) return;
        const auto respuesta = responder(p.origen, destino, p.mensaje->texto);
        if (!respuesta) return;
        const bool ok =
            _send(aprs::linea_mensaje(my_call(), p.origen, respuesta->texto, std::nullopt));
        if (reservar()) {
            emitir(ev::aprs_enviado{p.origen, respuesta->texto, ok, EnCola::ficha(en_cola)});
        }
        if (respuesta->despues) respuesta->despues();
    } else if (p.respuesta && p.respuesta->tipo == QLatin1String("ack")) {
        emitir(ev::aprs_ack{p.origen});
    }
}

// The station's own callsign, bare or with the beacon's SSID: the server delivers to both.
bool APRSClient::Nucleo::para_mi(const QString& destino) const {
    const Ajustes a = cfg->valores();
    const QString call = a.my_call.trimmed();
    const QString d = destino.trimmed();
    if (call.isEmpty()) return false;
    if (d.compare(call, Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const int ssid = a.aprs_ssid.trimmed().toInt(&ok);
    return ok && d.compare(call + u'-' + QString::number(ssid), Qt::CaseInsensitive) == 0;
}

APRSClient::APRSClient(std::shared_ptr<Config> cfg, Emit emitir, aprs::Reloj reloj)
    : n_(std::make_shared<Nucleo>()) {
    n_->cfg = std::move(cfg);
    n_->salida = std::move(emitir);
    n_->reloj =
        reloj ? std::move(reloj) : aprs::Reloj([] { return std::chrono::system_clock::now(); });
}

APRSClient::~APRSClient() {
    n_->cerrar();
    n_->hilos.unir_hasta(std::chrono::steady_clock::now() + ESPERA_CIERRE);
}

void APRSClient::conectar() {
    n_->conectar();
}

void APRSClient::conectar_en_hilo() {
    n_->lanzar([](Nucleo& n) { n.conectar(); });
}

aprs::Envio APRSClient::Nucleo::enviar(const QString& to_call, const QString& mensaje,
                                       bool confirma) {
    std::optional<long long> numero;
    if (confirma) numero = contador.fetch_add(1);
    auto p = std::make_shared<Pedido>();
    p->destino = to_call;
    p->texto = mensaje;
    p->linea = aprs::linea_mensaje(my_call(), to_call, mensaje, numero);
    bool nuevo_escritor = false;
    {
        std::lock_guard lock(envios_mutex);
        if (cerrado.load() || envios.size() >= ENVIOS_MAXIMO) return aprs::Envio::fallido;
        envios.push_back(p);
        nuevo_escritor = !std::exchange(escritor, true);
    }
    envios_cv.notify_one();
    if (nuevo_escritor && !lanzar([](Nucleo& n) { n.escribir(); })) {
        std::lock_guard lock(envios_mutex);
        escritor = false;
        envios.clear();
        return aprs::Envio::fallido;
    }
    std::unique_lock lock(p->m);
    if (p->cv.wait_for(lock, ESPERA_ENVIO, [&] { return p->hecho.has_value(); })) {
        return *p->hecho ? aprs::Envio::enviado : aprs::Envio::fallido;
    }
    p->abandonado = true;
    return aprs::Envio::pendiente;
}

// The writer of the form's messages: a server that stops reading holds this thread, never
// the interface.
void APRSClient::Nucleo::escribir() {
    for (;;) {
        std::shared_ptr<Pedido> p;
        {
            std::unique_lock lock(envios_mutex);
            envios_cv.wait(lock, [this] { return !envios.empty() || cerrado.load(); });
            if (envios.empty()) {
                escritor = false;
                return;
            }
            p = std::move(envios.front());
            envios.pop_front();
        }
        const bool ok = _send(p->linea);
        bool avisar = false;
        {
            std::lock_guard lock(p->m);
            p->hecho = ok;
            avisar = p->abandonado;
        }
        p->cv.notify_all();
        if (avisar) emitir(ev::aprs_enviado{p->destino, p->texto, ok});
    }
}

aprs::Envio APRSClient::enviar(const QString& to_call, const QString& mensaje, bool confirma) {
    return n_->enviar(to_call, mensaje, confirma);
}

void APRSClient::al_recibir(aprs::Responder responder) {
    n_->responder = std::move(responder);
}

int APRSClient::tomar_omitidos() {
    return n_->en_cola->vacia() ? n_->omitidos.exchange(0) : 0;
}

void APRSClient::baliza() {
    n_->baliza();
}

void APRSClient::baliza_en_hilo() {
    n_->lanzar([](Nucleo& n) { n.baliza(); });
}

void APRSClient::cerrar() {
    n_->cerrar();
}

bool APRSClient::activo() const {
    return n_->activo.load();
}
