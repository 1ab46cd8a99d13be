#include "core/aprs/client.h"

#include <QDateTime>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "core/aprs/lineas.h"
#include "core/aprs/packet.h"
#include "core/aprs/repetidos.h"
#include "core/aprs/tcp.h"
#include "core/config.h"
#include "core/core.h"
#include "core/entorno.h"
#include "core/parada.h"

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

    std::mutex sock_mutex;
    std::shared_ptr<ConexionTcp> sock;
    // Held for each whole line, so the writers' lines never interleave.
    std::mutex escritura;
    // Held while an event is emitted; cerrar takes it so that none is emitted after.
    std::mutex emision;

    std::mutex hilos_mutex;
    std::condition_variable hilos_cv;
    int hilos = 0;

    std::shared_ptr<ConexionTcp> conexion() {
        std::lock_guard lock(sock_mutex);
        return sock;
    }

    void emitir(Evento e) {
        std::lock_guard lock(emision);
        if (!cerrado.load()) salida(std::move(e));
    }

    QString my_call() const { return cfg->get(&Ajustes::my_call); }

    void lanzar(std::function<void(Nucleo&)> trabajo);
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
};

// The thread keeps the client's state alive; the client's destructor waits a little for it.
void APRSClient::Nucleo::lanzar(std::function<void(Nucleo&)> trabajo) {
    {
        std::lock_guard lock(hilos_mutex);
        ++hilos;
    }
    auto fin = [](Nucleo& n) {
        {
            std::lock_guard lock(n.hilos_mutex);
            --n.hilos;
        }
        n.hilos_cv.notify_all();
    };
    try {
        std::thread([n = shared_from_this(), trabajo = std::move(trabajo), fin] {
            try {
                trabajo(*n);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "APRS thread failed: %s\n", e.what());
                n->emitir(ev::error{QString::fromUtf8(e.what())});
            }
            fin(*n);
        }).detach();
    } catch (const std::system_error&) {
        fin(*this);
    }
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
    std::shared_ptr<ConexionTcp> c;
    {
        // Under the lock that conectar sets it under, so a connection made meanwhile cannot
        // leave it true.
        std::lock_guard lock(sock_mutex);
        activo = false;
        c = std::move(sock);
    }
    if (c) c->cortar();
    std::lock_guard espera(emision);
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
    QString buffer;
    QByteArray bloque;
    while (activo.load()) {
        const auto r = c->leer(bloque, BLOQUE, PASO_LECTURA);
        if (r == ConexionTcp::Lectura::fin) break;
        if (r == ConexionTcp::Lectura::espera) continue;
        buffer += QString::fromLatin1(bloque);
        QStringList piezas = buffer.split(u'\n');
        buffer = piezas.takeLast();
        if (buffer.size() > LARGO_MAXIMO) buffer.clear();
        for (const QString& pieza : piezas) {
            if (!activo.load()) break;
            if (pieza.startsWith(u'#')) continue;
            _procesar(pieza.trimmed());
        }
    }
    std::lock_guard lock(sock_mutex);
    if (sock == c) sock.reset();
}

void APRSClient::Nucleo::_procesar(const QString& linea) {
    const aprs::Parseo r = aprs::parsear(linea);
    if (!r.paquete) {
        std::printf("Error parsing packet: %s\n", r.error.toUtf8().constData());
        std::fflush(stdout);
        return;
    }
    const aprs::Paquete& p = *r.paquete;
    if (p.mensaje) {
        const QString& numero = p.mensaje->numero;
        if (!numero.isEmpty()) {
            if (para_mi(p.mensaje->destino)) _send(aprs::linea_ack(my_call(), p.origen, numero));
            if (vistos.repetido(p.origen, numero, p.mensaje->texto, reloj())) return;
        }
        emitir(ev::aprs_msg{p.origen, p.mensaje->destino.trimmed(), p.mensaje->texto});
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
    std::unique_lock lock(n_->hilos_mutex);
    n_->hilos_cv.wait_for(lock, ESPERA_CIERRE, [this] { return n_->hilos == 0; });
}

void APRSClient::conectar() {
    n_->conectar();
}

void APRSClient::conectar_en_hilo() {
    n_->lanzar([](Nucleo& n) { n.conectar(); });
}

bool APRSClient::enviar(const QString& to_call, const QString& mensaje, bool confirma) {
    std::optional<long long> numero;
    if (confirma) numero = n_->contador.fetch_add(1);
    return n_->_send(aprs::linea_mensaje(n_->my_call(), to_call, mensaje, numero));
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
