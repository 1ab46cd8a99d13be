#include "core/dravik/dravik_client.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>

#include "core/audio/audio.h"
#include "core/config.h"
#include "core/dravik/datagramas.h"
#include "core/dravik/socket_udp.h"
#include "core/entorno.h"
#include "core/ptt/serial_ptt.h"

namespace {

using Frame = std::array<std::int16_t, audio::CHUNK>;

double ahora_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double ahora_muro() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double en_ms(std::chrono::milliseconds d) {
    return static_cast<double>(d.count());
}

Frame muestras(const QByteArray& pcm) {
    Frame frame{};
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const auto lo = static_cast<std::uint8_t>(pcm[static_cast<qsizetype>(2 * i)]);
        const auto hi = static_cast<std::uint8_t>(pcm[static_cast<qsizetype>(2 * i + 1)]);
        frame[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    return frame;
}

QByteArray bytes(std::span<const std::int16_t> pcm) {
    QByteArray salida;
    salida.reserve(static_cast<qsizetype>(pcm.size() * 2));
    for (const std::int16_t s : pcm) {
        const auto u = static_cast<std::uint16_t>(s);
        salida.append(static_cast<char>(u & 0xFF));
        salida.append(static_cast<char>(u >> 8));
    }
    return salida;
}

std::uint16_t puerto_master() {
    bool ok = false;
    const uint valor = entorno::o("MASTER_PORT", QString::number(datagrama::PORT)).toUInt(&ok);
    return ok && valor > 0 && valor < 65536 ? static_cast<std::uint16_t>(valor) : datagrama::PORT;
}

const QString MANUAL = QStringLiteral("Manual");

}  // namespace

struct DravikClient::Conexion {
    Conexion(const QString& master, std::optional<int> entrada, std::optional<int> salida,
             std::chrono::milliseconds espera)
        : udp(master, puerto_master(), espera), in_dev(entrada), out_dev(salida) {}
    SocketUdp udp;
    Parada stop;
    const std::optional<int> in_dev;
    const std::optional<int> out_dev;

    // The state thread sleeps until the channel can change: a wake-up, the hold running
    // out, or the stop.
    void despertar() {
        {
            std::lock_guard lock(aviso_mutex);
            aviso = true;
        }
        aviso_cv.notify_all();
    }
    void parar() {
        stop.set();
        despertar();
    }
    template <class Hasta>
    void dormir(Hasta hasta) {
        std::unique_lock lock(aviso_mutex);
        aviso_cv.wait_until(lock, hasta, [this] { return aviso || stop.is_set(); });
        aviso = false;
    }

private:
    std::mutex aviso_mutex;
    std::condition_variable aviso_cv;
    bool aviso = false;
};

DravikClient::DravikClient(Config& cfg, Emit avisar, SerialPTT& ptt, TiemposCliente tiempos)
    : cfg_(cfg),
      emit_(std::move(avisar)),
      ptt_(ptt),
      tiempos_(tiempos),
      azar_(std::random_device{}()) {}

DravikClient::~DravikClient() {
    cerrando_.set();
    desconectar();
    tx_ = false;  // an over started without a connection ends too
    hilos_.unir();
}

// ---- connection ---------------------------------------------------------------------

DravikClient::ConexionPtr DravikClient::actual() const {
    std::lock_guard lock(conexion_mutex_);
    return conexion_;
}

QString DravikClient::room() const {
    std::lock_guard lock(textos_mutex_);
    return room_;
}

QString DravikClient::his_call() const {
    std::lock_guard lock(textos_mutex_);
    return his_call_;
}

int DravikClient::session_id() const {
    std::lock_guard lock(emisor_mutex_);
    return session_id_;
}

unsigned DravikClient::seq() const {
    std::lock_guard lock(emisor_mutex_);
    return seq_;
}

std::optional<int> DravikClient::_dispositivo(const QString& guardado, bool entrada) {
    if (guardado.isEmpty()) return std::nullopt;
    const QString hallado = audio::buscar(guardado, entrada);
    if (hallado.isEmpty()) {
        emit_(ev::audio_no_encontrado{guardado});
        return std::nullopt;
    }
    return audio::indice(hallado);
}

Hilos::Terminado DravikClient::lanzar(const char* nombre, std::function<void()> fn) {
    return hilos_.lanzar([this, nombre, fn = std::move(fn)] {
        try {
            fn();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Exception in thread %s: %s\n", nombre, e.what());
            emit_(ev::error{QString::fromLocal8Bit(e.what())});
        } catch (...) {
            std::fprintf(stderr, "Exception in thread %s: unknown failure\n", nombre);
            emit_(ev::error{QStringLiteral("unknown failure")});
        }
    });
}

void DravikClient::conectar(const QString& room) {
    std::lock_guard lock(conexion_mutex_);
    if (cerrando_.is_set() || conectado_) return;
    {
        std::lock_guard textos(textos_mutex_);
        room_ = room;
    }
    audio::refrescar();
    const auto salida = _dispositivo(cfg_.get(&Ajustes::out_index), false);
    const auto entrada = _dispositivo(cfg_.get(&Ajustes::in_index), true);
    auto c =
        std::make_shared<Conexion>(cfg_.get(&Ajustes::master), entrada, salida, tiempos_.recepcion);
    conexion_ = c;
    conectado_ = true;
    last_ping_ = ahora_ms();
    lanzar("rx", [this, c] { _rx_loop(c); });
    lanzar("estado", [this, c] { _estado_loop(c); });
    lanzar("watchdog", [this, c] { _watchdog(c); });
    if (cfg_.get(&Ajustes::rxctrl) != MANUAL) lanzar("vox", [this, c] { _vox_loop(c); });
    emit_(ev::conexion{true});
}

void DravikClient::desconectar() {
    cerrar_conexion(nullptr);
}

bool DravikClient::cerrar_conexion(const ConexionPtr& cual) {
    std::lock_guard lock(conexion_mutex_);
    if (!conectado_ || !conexion_ || (cual && cual != conexion_)) return false;
    tx_ = false;
    conectado_ = false;
    conexion_->parar();
    conexion_->udp.despedir(datagrama::logout());
    conexion_.reset();
    emit_(ev::conexion{false});  // under the lock, so connection events keep their order
    return true;
}

void DravikClient::cambiar_sala(const QString& room) {
    {
        std::lock_guard lock(textos_mutex_);
        room_ = room;
    }
    if (conectado_) _send(actual(), datagrama::pong(cfg_.get(&Ajustes::my_call), room));
}

std::pair<int, int> DravikClient::leer_nivel() {
    return medicion_.leer();
}

// ---- datagrams ----------------------------------------------------------------------

void DravikClient::_send(const ConexionPtr& c, const QByteArray& datos) {
    if (c) c->udp.enviar(datos);
}

// Callers hold emisor_mutex_.
void DravikClient::_frame_audio(const ConexionPtr& c, std::span<const std::int16_t> pcm) {
    const QString call = cfg_.get(&Ajustes::my_call);
    const QString sala = room();
    if (seq_ < 2) _send(c, datagrama::pmsg(sala, cfg_.get(&Ajustes::message)));
    const QByteArray audio = bytes(pcm);
    _send(c, datagrama::frame_audio({call, sala, cfg_.get(&Ajustes::dmrid), seq_, session_id_},
                                    {audio.constData(), static_cast<std::size_t>(audio.size())}));
    ++seq_;
}

// Callers hold emisor_mutex_.
void DravikClient::_frame_fin(const ConexionPtr& c) {
    _send(c, datagrama::frame_fin({cfg_.get(&Ajustes::my_call), room(), cfg_.get(&Ajustes::dmrid),
                                   seq_, session_id_}));
    ++session_id_;
    seq_ = 0;
}

// ---- receive path -------------------------------------------------------------------

void DravikClient::_rx_loop(const ConexionPtr& c) {
    audio::Stream salida;
    try {
        salida = audio::abrir_salida(c->out_dev);
    } catch (const audio::Error& e) {
        emit_(ev::error{QStringLiteral("Audio: ") + QString::fromLocal8Bit(e.what())});
        cerrar_conexion(c);
        return;
    }
    if (c->stop.wait(tiempos_.login)) return;
    int ultima_sesion = 0;
    double inicio = ahora_muro();
    _send(c, datagrama::login(cfg_.get(&Ajustes::my_call), cfg_.get(&Ajustes::code)));

    std::array<char, datagrama::LARGO_MAXIMO> buffer{};
    while (!c->stop.is_set()) {
        const auto lectura = c->udp.recibir(buffer);
        if (lectura.resultado == SocketUdp::Resultado::Espera) continue;
        if (lectura.resultado == SocketUdp::Resultado::Cerrado) break;
        if (lectura.largo == 0 || !lectura.del_master) continue;
        const auto recibido = datagrama::interpretar({buffer.data(), lectura.largo});

        if (const auto* voz = std::get_if<datagrama::Dpcm>(&recibido)) {
            if (tx_) continue;
            {
                std::lock_guard lock(textos_mutex_);
                his_call_ = voz->callsign;
            }
            if (voz->sesion != ultima_sesion) {
                inicio = ahora_muro();
                ultima_sesion = voz->sesion;
                {
                    std::lock_guard lock(agc_mutex_);
                    agc_.estacion(voz->callsign);
                }
                emit_(ev::rx_call{voz->callsign});
            }
            if (voz->fin()) {
                emit_(ev::fin_qso{voz->callsign, room(), inicio});
                if (cfg_.get(&Ajustes::beep) && !mute) salida.escribir(audio::BEEP);
            }
            if (voz->audio) {
                const double t = ahora_ms();
                rx_time_ = t;
                ultima_voz_ = t;
                if (estado_ != RX) c->despertar();
                Frame frame = muestras(*voz->audio);
                medicion_.medir(frame);
                if (cfg_.get(&Ajustes::agc)) {
                    std::lock_guard lock(agc_mutex_);
                    agc_.procesar(frame);
                }
                if (!mute) salida.escribir(frame);
                recorder.add(frame);
            }
        } else if (std::holds_alternative<datagrama::Ping>(recibido)) {
            last_ping_ = ahora_ms();
            _send(c, datagrama::pong(cfg_.get(&Ajustes::my_call), room()));
        } else if (const auto* refu = std::get_if<datagrama::Refu>(&recibido)) {
            std::lock_guard lock(conexion_mutex_);
            if (conexion_ != c) break;
            c->parar();
            conectado_ = false;
            tx_ = false;
            c->udp.cerrar();
            conexion_.reset();
            emit_(ev::baneado{refu->razon});
        } else if (std::holds_alternative<datagrama::Ack>(recibido)) {
            _send(c, datagrama::info(cfg_.get(&Ajustes::my_call)));
        }
    }
    audio::cerrar(salida);
}

// ---- channel state ------------------------------------------------------------------

void DravikClient::_estado_loop(const ConexionPtr& c) {
    // Whatever ends this thread, a radio keyed by it does not stay keyed.
    struct Soltar {
        SerialPTT& ptt;
        ~Soltar() { ptt.salida(false); }
    } soltar{ptt_};
    using Reloj = std::chrono::steady_clock;
    const double sostener = en_ms(tiempos_.estado);
    while (!c->stop.is_set()) {
        const double t = ahora_ms();
        int nuevo = IDLE;
        double hasta = 0;  // when this state runs out by itself
        if (const double rx = rx_time_; t - rx < sostener) {
            nuevo = RX;
            hasta = rx + sostener;
        } else if (const double tx = tx_time_; tx_ && t - tx < sostener) {
            nuevo = TX;
            hasta = tx + sostener;
        }
        if (nuevo != estado_) _cambio_estado(nuevo, c);
        // Frames only move the hold forward, so waking when it runs out is enough while
        // the channel is busy; the first frame of an over wakes the thread at once.
        const auto limite = Reloj::now() + std::chrono::seconds(1);
        if (hasta > 0) {
            const auto fin = Reloj::time_point(std::chrono::duration_cast<Reloj::duration>(
                std::chrono::duration<double, std::milli>(hasta)));
            c->dormir(std::min(fin, limite));
        } else {
            c->dormir(limite);
        }
    }
    _cambio_estado(IDLE, c);
}

void DravikClient::_cambio_estado(int nuevo, const ConexionPtr& c) {
    const int anterior = estado_.exchange(nuevo);
    const QString sala = room();
    switch (nuevo) {
        case RX:
            emit_(ev::estado{RX, his_call(), sala});
            ptt_.salida(true);
            break;
        case TX:
            emit_(ev::estado{TX, cfg_.get(&Ajustes::my_call), sala});
            // The radio is keyed only while a station is received.
            if (anterior == RX) ptt_.salida(false);
            break;
        default:
            emit_(ev::estado{IDLE, cfg_.get(&Ajustes::my_call), sala});
            if (ptt_.tx()) {
                ptt_.salida(false);
                c->stop.wait(std::chrono::milliseconds(100) * cfg_.get(&Ajustes::vox_return));
            }
    }
}

// ---- watchdog -----------------------------------------------------------------------

void DravikClient::_watchdog(const ConexionPtr& c) {
    while (!c->stop.wait(tiempos_.vigilancia)) {
        if (ahora_ms() - last_ping_ <= en_ms(tiempos_.ping)) continue;
        const QString sala = room();
        if (!cerrar_conexion(c)) return;
        emit_(ev::reconectando{});
        if (cerrando_.wait(tiempos_.reconexion)) return;
        if (!conectado_) conectar(sala);
        return;
    }
}

// ---- transmit -----------------------------------------------------------------------

bool DravikClient::puede_tx() const {
    return conectado_ && estado_ != RX;
}

void DravikClient::ptt_toggle() {
    if (tx_) {
        detener_tx();
    } else if (puede_tx()) {
        iniciar_tx();
    }
}

void DravikClient::iniciar_tx() {
    const bool manual = cfg_.get(&Ajustes::rxctrl) == MANUAL;
    // The previous over's transmit thread sends its end frame before this over's fields
    // are set; it is already on its way out.
    Hilos::Terminado anterior;
    {
        std::lock_guard lock(tx_mutex_);
        anterior = hilo_tx_;
    }
    if (manual && anterior) anterior->wait(std::chrono::seconds(5));

    std::lock_guard lock(tx_mutex_);
    if (tx_ || cerrando_.is_set()) return;
    tx_inicio_ = ahora_muro();
    {
        std::lock_guard emisor(emisor_mutex_);
        session_id_ = std::uniform_int_distribution<int>(1, 253)(azar_);
        // An over cut by a disconnection sent no end frame; the next starts afresh.
        seq_ = 0;
    }
    const std::uint64_t over = ++over_;
    tx_ = true;
    emit_(ev::tx_inicio{});
    if (manual) {
        const ConexionPtr c = actual();
        hilo_tx_ = lanzar("tx", [this, c, over] { _tx_loop(c, over); });
    }
}

void DravikClient::detener_tx() {
    std::lock_guard lock(tx_mutex_);
    if (!tx_) return;
    const ConexionPtr c = actual();
    {
        std::lock_guard emisor(emisor_mutex_);
        tx_ = false;
        tx_time_ = 0;
        if (c) c->despertar();
        if (cfg_.get(&Ajustes::rxctrl) != MANUAL) _frame_fin(c);
    }
    emit_(ev::fin_qso{cfg_.get(&Ajustes::my_call), room(), tx_inicio_.load()});
}

void DravikClient::_enviar_audio(std::span<const std::int16_t> pcm, const ConexionPtr& c) {
    {
        std::lock_guard lock(emisor_mutex_);
        // A frame read while the over was being stopped would follow its end frame.
        if (!tx_) return;
        tx_time_ = ahora_ms();
        if (estado_ == IDLE && c) c->despertar();
        recorder.add(pcm);
        medicion_.medir(pcm);
        _frame_audio(c, pcm);
    }
    if (ahora_muro() - tx_inicio_ > cfg_.tot_segundos()) detener_tx();
}

void DravikClient::_tx_loop(const ConexionPtr& c, std::uint64_t over) {
    audio::Stream mic;
    try {
        mic = audio::abrir_entrada(c ? c->in_dev : std::nullopt);
    } catch (const audio::Error& e) {
        emit_(ev::error{QStringLiteral("Audio: ") + QString::fromLocal8Bit(e.what())});
        if (over_ == over) tx_ = false;
        return;
    }
    Frame frame{};
    while (tx_ && over_ == over) {
        try {
            mic.leer(frame);
        } catch (const audio::Error& e) {
            // The microphone went away mid-over: the over ends as if stopped, with its
            // end frame, so neither the master nor the window is left waiting.
            emit_(ev::error{QStringLiteral("Audio: ") + QString::fromLocal8Bit(e.what())});
            if (over_ == over) detener_tx();
            break;
        }
        _enviar_audio(frame, c);
    }
    {
        std::lock_guard lock(emisor_mutex_);
        _frame_fin(c);
    }
    audio::cerrar(mic);
}

void DravikClient::_ptt_externo(bool activo) {
    if (activo && !tx_ && puede_tx()) {
        iniciar_tx();
    } else if (!activo && tx_) {
        detener_tx();
    }
}

void DravikClient::_vox_loop(const ConexionPtr& c) {
    audio::Stream mic;
    try {
        mic = audio::abrir_entrada(c->in_dev);
    } catch (const audio::Error& e) {
        emit_(ev::error{QStringLiteral("Audio: ") + QString::fromLocal8Bit(e.what())});
        cerrar_conexion(c);
        return;
    }
    bool vox = false;
    int decay = 0;
    bool serial_ptt = false;
    Frame frame{};
    while (!c->stop.is_set()) {
        try {
            mic.leer(frame);
        } catch (const audio::Error& e) {
            // Without its microphone this connection can neither hear the VOX nor send:
            // the over ends properly and the connection ends as when the input cannot open.
            emit_(ev::error{QStringLiteral("Audio: ") + QString::fromLocal8Bit(e.what())});
            detener_tx();
            cerrar_conexion(c);
            break;
        }
        const QString modo = cfg_.get(&Ajustes::rxctrl);
        if (modo == QStringLiteral("VOX")) {
            if (audio::rms(frame) > cfg_.get(&Ajustes::vox_threshold)) {
                decay = cfg_.get(&Ajustes::vox_delay);
                if (!vox) {
                    vox = true;
                    _ptt_externo(true);
                }
            } else if (vox && --decay <= 0) {
                vox = false;
                _ptt_externo(false);
            }
        } else if (modo.startsWith(QStringLiteral("Serial"))) {
            const bool linea = ptt_.entrada(modo);
            if (linea != serial_ptt) {
                serial_ptt = linea;
                _ptt_externo(linea);
            }
        }
        if (tx_) _enviar_audio(frame, c);
    }
    audio::cerrar(mic);
}
