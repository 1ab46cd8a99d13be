#include "core/dravik/dravik_client.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <system_error>
#include <type_traits>

#include "core/audio/agc.h"
#include "core/audio/audio.h"
#include "core/audio/medicion.h"
#include "core/config.h"
#include "core/diagnostico.h"
#include "core/dravik/conexion.h"
#include "core/dravik/datagramas.h"
#include "core/dravik/socket_udp.h"
#include "core/dravik/vox.h"
#include "core/hilos/guarda.h"
#include "core/hilos/hilos.h"
#include "core/hilos/parada.h"
#include "core/ptt/serial_ptt.h"

namespace {

using Frame = std::array<std::int16_t, audio::CHUNK>;
static_assert(std::is_same_v<Frame, datagrama::Muestras>);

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

const QString MANUAL = QStringLiteral("Manual");

}  // namespace

class DravikClient::Nucleo : public std::enable_shared_from_this<Nucleo> {
public:
    Nucleo(Config& cfg, Emit avisar, SerialPTT& ptt, TiemposCliente tiempos,
           AbrirSalida abrir_salida)
        : cfg_(cfg),
          emit_(std::move(avisar)),
          ptt_(ptt),
          tiempos_(tiempos),
          abrir_salida_(std::move(abrir_salida)),
          azar_(std::random_device{}()) {}

    void conectar(const QString& room);
    void desconectar() { cerrar_conexion(nullptr); }
    // The operator's Connect and Disconnect: either one cancels a pending reconnection.
    void conectar_operador(const QString& room) {
        std::lock_guard lock(mutex_);
        ++ordenes_;
        conectar(room);
    }
    void desconectar_operador() {
        std::lock_guard lock(mutex_);
        ++ordenes_;
        desconectar();
    }
    void cambiar_sala(const QString& room);
    bool puede_tx() const { return conectado_ && estado_ != RX; }
    void ptt_toggle();
    void iniciar_tx() { iniciar(nullptr); }
    void detener_tx() { detener(0); }
    // The owner's end: no new connection, the current one ended, the threads given
    // `salida` to finish, and whatever was borrowed given back.
    void cerrar();

    QString room() const;
    QString his_call() const;
    int session_id() const;
    unsigned seq() const;

    std::atomic<bool> mute{false};
    Recorder recorder;
    Medicion medicion;
    std::atomic<bool> conectado_{false};
    std::atomic<bool> tx_{false};
    std::atomic<int> estado_{IDLE};
    std::atomic<double> ultima_voz_{0};
    std::atomic<double> tx_inicio_{0};
    std::atomic<std::uint64_t> subcargas_{0};
    voz::Cifras cifras_voz() const {
        std::lock_guard lock(cifras_mutex_);
        return cifras_;
    }

private:
    template <class T>
    T ajuste(T Ajustes::*campo) const {
        const Guarda::Uso uso(vida_);
        return uso ? cfg_.get(campo) : Ajustes{}.*campo;
    }
    int tot_segundos() const {
        const Guarda::Uso uso(vida_);
        return uso ? cfg_.tot_segundos() : Ajustes{}.tot_segundos();
    }
    void avisar(Evento e) const {
        if (const Guarda::Uso uso(vida_); uso) emit_(std::move(e));
    }
    void ptt_salida(bool activa) {
        if (const Guarda::Uso uso(vida_); uso) ptt_.salida(activa);
    }
    bool ptt_tx() {
        const Guarda::Uso uso(vida_);
        return uso && ptt_.tx();
    }
    bool ptt_entrada(const QString& modo) {
        const Guarda::Uso uso(vida_);
        return uso && ptt_.entrada(modo);
    }

    ConexionPtr actual() const;
    void _conectar(std::uint64_t intento);
    // Ends `cual` (or whichever connection is current when null, dropping one still being
    // made) if it is still current.
    bool cerrar_conexion(const ConexionPtr& cual);
    std::optional<int> _dispositivo(const QString& guardado, bool entrada);
    // Starts a thread; a failure inside it is printed and reported as `error`. Null, with
    // the same report, when no thread can be started.
    Hilos::Terminado lanzar(const char* nombre, std::function<void()> fn);

    void _rx_loop(const ConexionPtr& c);
    void _playout_loop(const ConexionPtr& c);
    // The channel is held from the later of a frame's arrival and its slot being played.
    void sostener_rx(double t);
    // The output device failed under the session: said with its name, and the session
    // starts again, as when the master is lost.
    void fallo_salida(const ConexionPtr& c, const QString& texto);
    // A sound device of connection `c` failed: said as "Audio: " and the failure, with the
    // device and the moment for the window to tell in the operator's language.
    void fallo_audio(const ConexionPtr& c, bool entrada, ev::FalloAudio::Cuando cuando,
                     const QString& causa);
    void _estado_loop(const ConexionPtr& c);
    void _cambio_estado(int nuevo, const ConexionPtr& c);
    void _watchdog(const ConexionPtr& c);
    void _vox_loop(const ConexionPtr& c);
    void _tx_loop(const ConexionPtr& c, std::uint64_t over, const Hilos::Terminado& anterior);
    void _ptt_externo(bool activo, const ConexionPtr& c);
    // Starts an over on connection `c` (null: the current one) when one can start.
    void iniciar(const ConexionPtr& c);
    // Stops over `over` (0: whichever is on), when it belongs to connection `de` if given.
    void detener(std::uint64_t over, const ConexionPtr& de = nullptr);
    // Sends one frame of over `over` (0: whichever is on) on connection `c`; a frame of an
    // over that has ended, or of another connection, is dropped.
    void _enviar_audio(std::span<const std::int16_t> pcm, const ConexionPtr& c, std::uint64_t over);
    // The connection under the over has ended: the over is dropped without an end frame,
    // which its own thread must not send either. Callers hold mutex_.
    void abandonar_over();

    // Datagrams; a missing connection loses them silently.
    void _send(const ConexionPtr& c, const QByteArray& datos);
    void _frame_audio(const ConexionPtr& c, std::span<const std::int16_t> pcm);
    void _frame_fin(const ConexionPtr& c);

    Config& cfg_;
    const Emit emit_;
    SerialPTT& ptt_;
    const TiemposCliente tiempos_;
    const AbrirSalida abrir_salida_;
    // What the threads borrow from their owner (settings, events, the radio) is used only
    // while the owner is there: a thread that a device held past the end finds nothing to
    // touch, and the owner's end waits for any use in progress.
    mutable Guarda vida_;

    // The one rule for the connection and the transmitter: connecting, disconnecting, a
    // refusal, starting and stopping an over all change state under this lock, so an over
    // starts only on a live connection and every end of a connection ends its over.
    // Recursive: an event handler called from here may call back in.
    mutable std::recursive_mutex mutex_;
    ConexionPtr conexion_;
    bool conectando_ = false;
    std::uint64_t intento_ = 0;  // a new number drops a connection still being made
    std::uint64_t ordenes_ = 0;  // the operator's connects and disconnects so far
    Hilos::Terminado hilo_tx_;   // the last manual transmit thread

    std::atomic<double> rx_time_{0};
    std::atomic<double> tx_time_{0};
    std::atomic<double> last_ping_{0};

    mutable std::mutex textos_mutex_;
    QString room_;
    QString his_call_;

    // session_id, seq and the frames sent with them; the over they belong to.
    mutable std::mutex emisor_mutex_;
    int session_id_ = 1;
    unsigned seq_ = 0;
    std::mt19937 azar_;
    std::atomic<std::uint64_t> over_{0};
    ConexionPtr over_conexion_;
    bool fin_pendiente_ = false;  // the manual over's end frame is still to be sent

    std::mutex agc_mutex_;  // old and new playout threads may overlap for a moment
    AGC agc_;

    mutable std::mutex cifras_mutex_;
    voz::Cifras cifras_;

    Parada cerrando_;
    Hilos hilos_;
};

// ---- the client: a handle on the shared state --------------------------------------------

DravikClient::DravikClient(Config& cfg, Emit avisar, SerialPTT& ptt, TiemposCliente tiempos,
                           AbrirSalida abrir_salida)
    : n_(std::make_shared<Nucleo>(cfg, std::move(avisar), ptt, tiempos, std::move(abrir_salida))),
      mute(n_->mute),
      recorder(n_->recorder) {}

DravikClient::~DravikClient() {
    n_->cerrar();
}

void DravikClient::conectar(const QString& room) {
    n_->conectar_operador(room);
}
void DravikClient::desconectar() {
    n_->desconectar_operador();
}
void DravikClient::cambiar_sala(const QString& room) {
    n_->cambiar_sala(room);
}
std::pair<int, int> DravikClient::leer_nivel() {
    return n_->medicion.leer();
}
bool DravikClient::puede_tx() const {
    return n_->puede_tx();
}
void DravikClient::ptt_toggle() {
    n_->ptt_toggle();
}
void DravikClient::iniciar_tx() {
    n_->iniciar_tx();
}
void DravikClient::detener_tx() {
    n_->detener_tx();
}
bool DravikClient::conectado() const {
    return n_->conectado_.load();
}
bool DravikClient::tx() const {
    return n_->tx_.load();
}
int DravikClient::estado() const {
    return n_->estado_.load();
}
QString DravikClient::room() const {
    return n_->room();
}
QString DravikClient::his_call() const {
    return n_->his_call();
}
double DravikClient::ultima_voz() const {
    return n_->ultima_voz_.load();
}
double DravikClient::tx_inicio() const {
    return n_->tx_inicio_.load();
}
int DravikClient::session_id() const {
    return n_->session_id();
}
unsigned DravikClient::seq() const {
    return n_->seq();
}
voz::Cifras DravikClient::cifras_voz() const {
    return n_->cifras_voz();
}
std::uint64_t DravikClient::subcargas() const {
    return n_->subcargas_.load();
}

// ---- connection ---------------------------------------------------------------------

void DravikClient::Nucleo::cerrar() {
    cerrando_.set();
    desconectar();
    {
        std::lock_guard lock(mutex_);
        abandonar_over();
    }
    hilos_.unir_hasta(std::chrono::steady_clock::now() + tiempos_.salida);
    vida_.cerrar();
}

ConexionPtr DravikClient::Nucleo::actual() const {
    std::lock_guard lock(mutex_);
    return conexion_;
}

QString DravikClient::Nucleo::room() const {
    std::lock_guard lock(textos_mutex_);
    return room_;
}

QString DravikClient::Nucleo::his_call() const {
    std::lock_guard lock(textos_mutex_);
    return his_call_;
}

int DravikClient::Nucleo::session_id() const {
    std::lock_guard lock(emisor_mutex_);
    return session_id_;
}

unsigned DravikClient::Nucleo::seq() const {
    std::lock_guard lock(emisor_mutex_);
    return seq_;
}

std::optional<int> DravikClient::Nucleo::_dispositivo(const QString& guardado, bool entrada) {
    if (guardado.isEmpty()) return std::nullopt;
    const QString hallado = audio::buscar(guardado, entrada);
    if (hallado.isEmpty()) {
        avisar(ev::audio_no_encontrado{guardado});
        return std::nullopt;
    }
    return audio::indice(hallado);
}

Hilos::Terminado DravikClient::Nucleo::lanzar(const char* nombre, std::function<void()> fn) {
    try {
        return hilos_.lanzar([self = shared_from_this(), nombre, fn = std::move(fn)] {
            try {
                fn();
            } catch (const std::exception& e) {
                qCWarning(log_voz, "Exception in thread %s: %s", nombre, e.what());
                self->avisar(ev::error{QString::fromLocal8Bit(e.what())});
            } catch (...) {
                qCWarning(log_voz, "Exception in thread %s: unknown failure", nombre);
                self->avisar(ev::error{QStringLiteral("unknown failure")});
            }
        });
    } catch (const std::system_error& e) {
        qCWarning(log_voz, "Thread %s not started: %s", nombre, e.what());
        avisar(ev::error{QString::fromLocal8Bit(e.what())});
        return nullptr;
    }
}

void DravikClient::Nucleo::conectar(const QString& room) {
    std::lock_guard lock(mutex_);
    if (cerrando_.is_set() || conectado_ || conectando_) return;
    {
        std::lock_guard textos(textos_mutex_);
        room_ = room;
    }
    // Connected from here on for the caller (a second Connect does nothing, Disconnect
    // drops the attempt); transmitting waits for the connection itself.
    conectando_ = true;
    conectado_ = true;
    const std::uint64_t intento = ++intento_;
    // Looking the devices up and resolving the master can take seconds: not on the
    // caller's thread, and not under the lock.
    if (!lanzar("conectar", [self = shared_from_this(), intento] { self->_conectar(intento); })) {
        conectando_ = false;
        conectado_ = false;
    }
}

void DravikClient::Nucleo::_conectar(std::uint64_t intento) {
    audio::refrescar();
    const auto salida = _dispositivo(ajuste(&Ajustes::out_index), false);
    const auto entrada = _dispositivo(ajuste(&Ajustes::in_index), true);
    auto c =
        std::make_shared<Conexion>(ajuste(&Ajustes::master), entrada, salida, tiempos_.recepcion);

    std::lock_guard lock(mutex_);
    if (intento != intento_ || !conectando_ || cerrando_.is_set()) return;
    conectando_ = false;
    conexion_ = c;
    last_ping_ = ahora_ms();
    auto self = shared_from_this();
    lanzar("rx", [self, c] { self->_rx_loop(c); });
    lanzar("playout", [self, c] { self->_playout_loop(c); });
    lanzar("estado", [self, c] { self->_estado_loop(c); });
    lanzar("watchdog", [self, c] { self->_watchdog(c); });
    if (ajuste(&Ajustes::rxctrl) != MANUAL) lanzar("vox", [self, c] { self->_vox_loop(c); });
    avisar(ev::conexion{true});
}

bool DravikClient::Nucleo::cerrar_conexion(const ConexionPtr& cual) {
    std::lock_guard lock(mutex_);
    if (!cual && conectando_) {
        conectando_ = false;
        conectado_ = false;
        ++intento_;
        return false;
    }
    if (!conectado_ || !conexion_ || (cual && cual != conexion_)) return false;
    abandonar_over();
    conectado_ = false;
    conexion_->parar();
    conexion_->udp.despedir(datagrama::logout());
    conexion_.reset();
    avisar(ev::conexion{false});  // under the lock, so connection events keep their order
    return true;
}

void DravikClient::Nucleo::cambiar_sala(const QString& room) {
    {
        std::lock_guard lock(textos_mutex_);
        room_ = room;
    }
    if (conectado_) _send(actual(), datagrama::pong(ajuste(&Ajustes::my_call), room));
}

// ---- datagrams ----------------------------------------------------------------------

void DravikClient::Nucleo::_send(const ConexionPtr& c, const QByteArray& datos) {
    if (c) c->udp.enviar(datos);
}

// Callers hold emisor_mutex_.
void DravikClient::Nucleo::_frame_audio(const ConexionPtr& c, std::span<const std::int16_t> pcm) {
    const QString call = ajuste(&Ajustes::my_call);
    const QString sala = room();
    if (seq_ < 2) _send(c, datagrama::pmsg(sala, ajuste(&Ajustes::message)));
    const QByteArray audio = datagrama::bytes(pcm);
    _send(c, datagrama::frame_audio({call, sala, ajuste(&Ajustes::dmrid), seq_, session_id_},
                                    {audio.constData(), static_cast<std::size_t>(audio.size())}));
    ++seq_;
}

// Callers hold emisor_mutex_.
void DravikClient::Nucleo::_frame_fin(const ConexionPtr& c) {
    _send(c, datagrama::frame_fin(
                 {ajuste(&Ajustes::my_call), room(), ajuste(&Ajustes::dmrid), seq_, session_id_}));
    ++session_id_;
    seq_ = 0;
}

// ---- receive path -------------------------------------------------------------------

void DravikClient::Nucleo::sostener_rx(double t) {
    double antes = rx_time_.load();
    while (antes < t && !rx_time_.compare_exchange_weak(antes, t)) {
    }
}

void DravikClient::Nucleo::_rx_loop(const ConexionPtr& c) {
    // The login waits for the device, as the master expects a station that can hear.
    while (!c->salida_abierta.wait(std::chrono::milliseconds(100))) {
        if (c->stop.is_set()) return;
    }
    if (c->stop.wait(tiempos_.login)) return;
    int ultima_sesion = 0;
    double inicio = ahora_muro();
    _send(c, datagrama::login(ajuste(&Ajustes::my_call), ajuste(&Ajustes::code)));

    // Nothing here waits on the sound device: frames are measured and handed to the
    // playout thread through the buffer.
    std::array<char, datagrama::LARGO_MAXIMO> buffer{};
    while (!c->stop.is_set()) {
        const auto lectura = c->udp.recibir(buffer);
        if (lectura.resultado == SocketUdp::Resultado::Espera) continue;
        if (lectura.resultado == SocketUdp::Resultado::Cerrado) break;
        if (lectura.largo == 0 || !lectura.del_master) continue;
        const auto recibido = datagrama::interpretar({buffer.data(), lectura.largo});

        if (const auto* voz = std::get_if<datagrama::Dpcm>(&recibido)) {
            if (tx_) continue;
            if (voz->sesion != ultima_sesion) {
                inicio = ahora_muro();
                ultima_sesion = voz->sesion;
            }
            const double t = ahora_ms();
            voz::Llegada llegada{
                t, voz->sesion, voz->seq, voz->fin(), std::nullopt, voz->callsign, inicio};
            if (voz->audio) {
                const Frame frame = datagrama::muestras(
                    {voz->audio->constData(), static_cast<std::size_t>(voz->audio->size())});
                medicion.medir(frame);
                llegada.audio = frame;
            }
            voz::Acogida acogida;
            {
                std::lock_guard lock(c->buffer_mutex);
                acogida = c->buffer.llegada(llegada);
            }
            // The channel turns RX when the over sounds; from then on any frame of a live
            // over holds it too (even one the buffer has no room for while the device
            // stalls), so the radio is not released mid-over.
            if (acogida != voz::Acogida::Cerrada) {
                ultima_voz_ = t;
                if (estado_ == RX) sostener_rx(t);
            }
        } else if (std::holds_alternative<datagrama::Ping>(recibido)) {
            last_ping_ = ahora_ms();
            _send(c, datagrama::pong(ajuste(&Ajustes::my_call), room()));
        } else if (const auto* refu = std::get_if<datagrama::Refu>(&recibido)) {
            std::lock_guard lock(mutex_);
            if (conexion_ != c) break;
            c->parar();
            conectado_ = false;
            abandonar_over();
            c->udp.cerrar();
            conexion_.reset();
            avisar(ev::baneado{refu->razon});
        } else if (std::holds_alternative<datagrama::Ack>(recibido)) {
            _send(c, datagrama::info(ajuste(&Ajustes::my_call)));
        }
    }
}

// ---- playout ------------------------------------------------------------------------

namespace {

// The time a slot is taken at, smoothed: a device that frees room in bursts hands several
// slots out at once, and each is given the time of the steady pace instead.
class RelojSlots {
public:
    double tiempo(double ahora, std::int64_t n) {
        const double desfase = ahora - static_cast<double>(n) * voz::BufferVoz::PASO;
        desfases_.push_back(desfase);
        if (desfases_.size() > 50) desfases_.pop_front();
        return *std::min_element(desfases_.begin(), desfases_.end()) +
               static_cast<double>(n) * voz::BufferVoz::PASO;
    }
    void reiniciar() { desfases_.clear(); }

private:
    std::deque<double> desfases_;
};

QString nombre_dispositivo(const QString& guardado) {
    const auto dos_puntos = guardado.indexOf(QLatin1Char(':'));
    return dos_puntos < 0 ? guardado : guardado.mid(dos_puntos + 1);
}

QString causa_de(const audio::Error& e) {
    return QString::fromLocal8Bit(e.what());
}

}  // namespace

void DravikClient::Nucleo::fallo_audio(const ConexionPtr& c, bool entrada,
                                       ev::FalloAudio::Cuando cuando, const QString& causa) {
    // The saved device when it was found, else the default one was in use.
    const bool hallado = entrada ? c->in_dev.has_value() : c->out_dev.has_value();
    const QString guardado =
        hallado ? ajuste(entrada ? &Ajustes::in_index : &Ajustes::out_index) : QString();
    QString mensaje = QStringLiteral("Audio: ") + causa;
    if (cuando == ev::FalloAudio::Cuando::en_uso) {
        const QString nombre =
            guardado.isEmpty() ? QStringLiteral("default") : nombre_dispositivo(guardado);
        mensaje = QStringLiteral("Audio: %1: %2").arg(nombre, causa);
    }
    avisar(ev::error{mensaje, ev::FalloAudio{entrada, guardado, cuando, causa}});
}

void DravikClient::Nucleo::fallo_salida(const ConexionPtr& c, const QString& texto) {
    fallo_audio(c, false, ev::FalloAudio::Cuando::en_uso, texto);
    const QString sala = room();
    if (!cerrar_conexion(c)) return;
    avisar(ev::reconectando{});
    if (cerrando_.wait(tiempos_.reconexion)) return;
    conectar(sala);
}

void DravikClient::Nucleo::_playout_loop(const ConexionPtr& c) {
    std::unique_ptr<SalidaVoz> salida;
    try {
        salida = abrir_salida_(c->out_dev);
    } catch (const audio::Error& e) {
        fallo_audio(c, false, ev::FalloAudio::Cuando::al_abrir, causa_de(e));
        cerrar_conexion(c);
        return;
    }
    c->salida_abierta.set();

    const double paso = voz::BufferVoz::PASO;
    // The lead grows by a frame at each underrun, up to a few frames: a device that ran
    // dry once under this load is kept further ahead.
    double adelanto = en_ms(tiempos_.adelanto);
    const double adelanto_maximo = std::max(adelanto, 6 * paso);
    double base = ahora_ms();
    std::int64_t n = 0;
    RelojSlots reloj;
    long capacidad = 0;       // the most the device ever had room for: its buffer
    std::uint64_t secas = 0;  // underruns since the last line about them
    double ultima_linea = -1e12;
    const Frame silencio{};
    std::vector<std::int16_t> fin;
    while (!c->stop.is_set()) {
        // The device sets the pace; one that takes everything at once (a file) is held
        // to the clock, a little ahead of it.
        double ahora = ahora_ms();
        const double debido = base + static_cast<double>(n) * paso;
        if (ahora < debido - adelanto) {
            if (c->stop.wait(std::chrono::duration<double, std::milli>(debido - adelanto - ahora)))
                break;
            ahora = ahora_ms();
        } else if (ahora > debido + 10 * paso) {
            // The device stalled: the pace starts again from now instead of catching up.
            base = ahora - static_cast<double>(n) * paso;
            reloj.reiniciar();
        }
        // A slot is taken when the device has room for it, so that a write never waits
        // on a full device (some wait on it far longer than the room takes to free), and
        // when what it holds is within the lead: a device that is never let run dry would
        // otherwise keep whatever it once filled up to, as latency.
        if (const long libre = salida->disponible(); libre >= 0) {
            capacidad = std::max(capacidad, libre);
            const double en_cola = static_cast<double>(capacidad - libre) * 1000.0 / audio::RATE;
            const double falta =
                std::max(static_cast<double>(audio::CHUNK - libre) * 1000.0 / audio::RATE,
                         en_cola - adelanto);
            if (falta > 0) {
                // Room frees at the device's pace: asked again when a slot's worth should
                // be free, at most a slot later (a device may tell its room late).
                if (c->stop.wait(
                        std::chrono::duration<double, std::milli>(std::clamp(falta, 2.0, paso))))
                    break;
                continue;
            }
        }
        voz::Slot slot;
        {
            std::lock_guard lock(c->buffer_mutex);
            slot = c->buffer.sacar(reloj.tiempo(ahora, n));
            std::lock_guard cifras(cifras_mutex_);
            cifras_ = c->buffer.cifras();
        }
        ++n;

        if (slot.comienzo) {
            {
                std::lock_guard lock(textos_mutex_);
                his_call_ = slot.callsign;
            }
            {
                std::lock_guard lock(agc_mutex_);
                agc_.estacion(slot.callsign);
            }
            avisar(ev::rx_call{slot.callsign});
        }
        std::span<const std::int16_t> tocar = silencio;
        Frame frame = slot.audio;
        const bool muda = mute;
        using Tipo = voz::Slot::Tipo;
        if (slot.tipo == Tipo::Voz || slot.tipo == Tipo::Oculto ||
            (slot.tipo == Tipo::Fin && slot.con_audio)) {
            if (ajuste(&Ajustes::agc)) {
                std::lock_guard lock(agc_mutex_);
                agc_.procesar(frame);
            }
            if (slot.tipo != Tipo::Oculto) recorder.add(frame);
            if (!muda) tocar = frame;
        }
        // Between overs the device plays silence: a sound server's stream that ran dry is
        // started afresh by the next over, and some take over a second to start again,
        // which the over's first second would be lost to.
        if (slot.tipo != Tipo::Nada) {
            sostener_rx(ahora_ms());
            if (estado_ != RX) c->despertar();
        }
        if (slot.tipo == Tipo::Fin) {
            avisar(ev::fin_qso{slot.callsign, room(), slot.inicio});
            // The beep, then the end frame's own silence.
            fin.clear();
            if (ajuste(&Ajustes::beep) && !muda) fin.assign(audio::BEEP.begin(), audio::BEEP.end());
            if (slot.con_audio) fin.insert(fin.end(), tocar.begin(), tocar.end());
            tocar = fin;
            // The beep's slots are the device's: the pace moves on by them.
            if (!fin.empty()) n += static_cast<std::int64_t>(fin.size() / audio::CHUNK) - 1;
        }
        if (tocar.empty()) continue;
        try {
            if (salida->escribir(tocar)) {
                ++subcargas_;
                ++secas;
                adelanto = std::min(adelanto + paso, adelanto_maximo);
            }
        } catch (const audio::Error& e) {
            fallo_salida(c, QString::fromLocal8Bit(e.what()));
            return;
        }
        // Underruns are counted, and said at most once a minute.
        if (secas > 0 && ahora_ms() - ultima_linea >= 60000) {
            qCWarning(log_audio, "the output ran dry %llu times",
                      static_cast<unsigned long long>(secas));
            secas = 0;
            ultima_linea = ahora_ms();
        }
    }
}

// ---- channel state ------------------------------------------------------------------

void DravikClient::Nucleo::_estado_loop(const ConexionPtr& c) {
    // Whatever ends this thread, a radio keyed by it does not stay keyed.
    struct Soltar {
        Nucleo& n;
        ~Soltar() { n.ptt_salida(false); }
    } soltar{*this};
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

void DravikClient::Nucleo::_cambio_estado(int nuevo, const ConexionPtr& c) {
    const int anterior = estado_.exchange(nuevo);
    const QString sala = room();
    switch (nuevo) {
        case RX:
            avisar(ev::estado{RX, his_call(), sala});
            ptt_salida(true);
            break;
        case TX:
            avisar(ev::estado{TX, ajuste(&Ajustes::my_call), sala});
            // The radio is keyed only while a station is received.
            if (anterior == RX) ptt_salida(false);
            break;
        default:
            avisar(ev::estado{IDLE, ajuste(&Ajustes::my_call), sala});
            if (ptt_tx()) {
                ptt_salida(false);
                c->stop.wait(std::chrono::milliseconds(100) * ajuste(&Ajustes::vox_return));
            }
    }
}

// ---- watchdog -----------------------------------------------------------------------

void DravikClient::Nucleo::_watchdog(const ConexionPtr& c) {
    while (!c->stop.wait(tiempos_.vigilancia)) {
        if (ahora_ms() - last_ping_ <= en_ms(tiempos_.ping)) continue;
        const QString sala = room();
        std::uint64_t ordenes;
        {
            std::lock_guard lock(mutex_);
            if (!cerrar_conexion(c)) return;
            ordenes = ordenes_;
        }
        avisar(ev::reconectando{});
        if (cerrando_.wait(tiempos_.reconexion)) return;
        // Whatever the operator did meanwhile (a Connect, a Disconnect) stands.
        std::lock_guard lock(mutex_);
        if (ordenes == ordenes_) conectar(sala);
        return;
    }
}

// ---- transmit -----------------------------------------------------------------------

void DravikClient::Nucleo::ptt_toggle() {
    std::lock_guard lock(mutex_);
    if (tx_) {
        detener(0);
    } else {
        iniciar_tx();
    }
}

void DravikClient::Nucleo::iniciar(const ConexionPtr& cual) {
    std::lock_guard lock(mutex_);
    if (cerrando_.is_set() || tx_ || !puede_tx() || !conexion_) return;
    if (cual && cual != conexion_) return;  // the VOX of a connection that has ended
    const bool manual = ajuste(&Ajustes::rxctrl) == MANUAL;
    const ConexionPtr c = conexion_;
    tx_inicio_ = ahora_muro();
    std::uint64_t over = 0;
    {
        std::lock_guard emisor(emisor_mutex_);
        // The last manual over's thread may still be on its way out: its end frame goes
        // now, ahead of this over, and that thread sends nothing more.
        if (fin_pendiente_) _frame_fin(over_conexion_);
        session_id_ = std::uniform_int_distribution<int>(1, 253)(azar_);
        // An over cut by a disconnection sent no end frame; the next starts afresh.
        seq_ = 0;
        over = ++over_;
        over_conexion_ = c;
        fin_pendiente_ = manual;
    }
    tx_ = true;
    avisar(ev::tx_inicio{});
    if (!manual) return;
    const Hilos::Terminado anterior = hilo_tx_;
    hilo_tx_ = lanzar("tx", [self = shared_from_this(), c, over, anterior] {
        self->_tx_loop(c, over, anterior);
    });
    if (!hilo_tx_) {
        std::lock_guard emisor(emisor_mutex_);
        tx_ = false;
        fin_pendiente_ = false;
    }
}

void DravikClient::Nucleo::detener(std::uint64_t over, const ConexionPtr& de) {
    std::lock_guard lock(mutex_);
    if (!tx_ || (over != 0 && over != over_)) return;
    {
        std::lock_guard emisor(emisor_mutex_);
        if (de && de != over_conexion_) return;
        tx_ = false;
        tx_time_ = 0;
        if (over_conexion_) over_conexion_->despertar();
        // A manual over's end frame follows its last frame, from its own thread.
        if (!fin_pendiente_) _frame_fin(over_conexion_);
    }
    avisar(ev::fin_qso{ajuste(&Ajustes::my_call), room(), tx_inicio_.load()});
}

void DravikClient::Nucleo::abandonar_over() {
    std::lock_guard emisor(emisor_mutex_);
    tx_ = false;
    fin_pendiente_ = false;
}

void DravikClient::Nucleo::_enviar_audio(std::span<const std::int16_t> pcm, const ConexionPtr& c,
                                         std::uint64_t over) {
    std::uint64_t este = 0;
    {
        std::lock_guard lock(emisor_mutex_);
        // A frame read while its over was being stopped would follow the end frame; one
        // read by an old thread would land in the middle of a newer over.
        if (!tx_ || c != over_conexion_ || (over != 0 && over != over_)) return;
        este = over_;
        tx_time_ = ahora_ms();
        if (estado_ == IDLE && c) c->despertar();
        recorder.add(pcm);
        medicion.medir(pcm);
        _frame_audio(c, pcm);
    }
    if (ahora_muro() - tx_inicio_ > tot_segundos()) detener(este);
}

void DravikClient::Nucleo::_tx_loop(const ConexionPtr& c, std::uint64_t over,
                                    const Hilos::Terminado& anterior) {
    // The last over's thread may still hold the microphone for a read; it ends on its own.
    if (anterior) anterior->wait(tiempos_.espera_tx);
    audio::Stream mic;
    if (tx_ && over_ == over) {
        try {
            mic = audio::abrir_entrada(c->in_dev);
        } catch (const audio::Error& e) {
            fallo_audio(c, true, ev::FalloAudio::Cuando::al_abrir, causa_de(e));
            std::lock_guard lock(mutex_);
            std::lock_guard emisor(emisor_mutex_);
            if (over_ == over) {
                tx_ = false;
                fin_pendiente_ = false;  // the over is abandoned, without an end frame
            }
            return;
        }
    }
    Frame frame{};
    while (tx_ && over_ == over) {
        try {
            mic.leer(frame);
        } catch (const audio::Error& e) {
            // The microphone went away mid-over: the over ends as if stopped, with its
            // end frame, so neither the master nor the window is left waiting.
            fallo_audio(c, true, ev::FalloAudio::Cuando::en_uso, causa_de(e));
            detener(over);
            break;
        }
        _enviar_audio(frame, c, over);
    }
    {
        std::lock_guard lock(emisor_mutex_);
        if (over_ == over && fin_pendiente_) {
            _frame_fin(c);
            fin_pendiente_ = false;
        }
    }
    audio::cerrar(mic);
}

void DravikClient::Nucleo::_ptt_externo(bool activo, const ConexionPtr& c) {
    if (activo) {
        iniciar(c);  // only when an over can start
    } else if (tx_) {
        detener(0, c);
    }
}

void DravikClient::Nucleo::_vox_loop(const ConexionPtr& c) {
    audio::Stream mic;
    try {
        mic = audio::abrir_entrada(c->in_dev);
    } catch (const audio::Error& e) {
        fallo_audio(c, true, ev::FalloAudio::Cuando::al_abrir, causa_de(e));
        cerrar_conexion(c);
        return;
    }
    vox::Vox vox;
    bool serial_ptt = false;
    Frame frame{};
    while (!c->stop.is_set()) {
        try {
            mic.leer(frame);
        } catch (const audio::Error& e) {
            // Without its microphone this connection can neither hear the VOX nor send:
            // the over ends properly and the connection ends as when the input cannot open.
            fallo_audio(c, true, ev::FalloAudio::Cuando::en_uso, causa_de(e));
            detener(0, c);  // this connection's over only, never a newer one's
            cerrar_conexion(c);
            break;
        }
        const QString modo = ajuste(&Ajustes::rxctrl);
        if (modo == QStringLiteral("VOX")) {
            const auto cambio = vox.frame(audio::rms(frame), ajuste(&Ajustes::vox_threshold),
                                          ajuste(&Ajustes::vox_delay));
            if (cambio != vox::Cambio::ninguno) _ptt_externo(cambio == vox::Cambio::abre, c);
        } else if (modo.startsWith(QStringLiteral("Serial"))) {
            const bool linea = ptt_entrada(modo);
            if (linea != serial_ptt) {
                serial_ptt = linea;
                _ptt_externo(linea, c);
            }
        }
        if (tx_) _enviar_audio(frame, c, 0);
    }
    audio::cerrar(mic);
}
