/*
 * Ties the voice master, the web directory and the APRS server into one network and plays the
 * roster's overs. A scheduler thread starts one speaker thread per busy room, while datagrams from
 * real clients arrive through recibido() and are relayed to their room. The directory asks
 * presentes() and transmisiones() for live data, which merge simulated stations with real ones.
 * `mutex_` guards the presence overrides, login times, client records and overs on the air. It is
 * not held during calls to the master, whose callback takes the same lock.
 */
#include "red.h"

#include <QDateTime>
#include <stdexcept>

#include "core/dravik/datagramas.h"
#include "elenco.h"
#include "support/https/autoridad.h"
#include "voz.h"

namespace sim {
namespace {

using namespace std::chrono_literals;

qint64 ahora_epoch() {
    return QDateTime::currentMSecsSinceEpoch();
}

QString clave(const QString& host, std::uint16_t puerto) {
    return host + QLatin1Char(':') + QString::number(puerto);
}

int indice_de(const QString& callsign) {
    const auto& e = elenco();
    for (int i = 0; i < int(e.size()); ++i)
        if (e[i].callsign == callsign) return i;
    return -1;
}

// A real client counts as talking while its frames keep coming.
constexpr double SILENCIO_MS = 1000;

}  // namespace

// The order follows the dependencies: the directory needs the web server, and the scheduler thread
// comes last because it uses what is built before it. A master that cannot start throws before
// that thread exists, so no thread is left unjoined.
Red::Red(Opciones opciones) : op_(std::move(opciones)) {
    master_prueba::Opciones om;
    om.direccion = op_.direccion;
    om.puerto = op_.puerto_voz;
    om.intervalo_ping = op_.intervalo_ping;
    master_ = std::make_unique<master_prueba::MasterPrueba>(om);
    if (!master_->activo())
        throw std::runtime_error("voice master: " + master_->error().toStdString());
    web_ = std::make_unique<prueba::ServidorHttps>(op_.direccion);
    AprsSim::Opciones oa;
    oa.direccion = op_.direccion.toStdString();
    oa.reintento = op_.reintento_aprs;
    oa.agenda = op_.agenda;
    aprs_ = std::make_unique<AprsSim>(oa);

    Directorio::Opciones od{op_.direccion, op_.operador, op_.operador_dmrid, op_.paquete,
                            op_.version};
    directorio_ = std::make_unique<Directorio>(
        *web_, od,
        Directorio::Fuentes{[this] { return presentes(); }, [this] { return transmisiones(); }});

    const qint64 ahora = ahora_epoch();
    // Gives the stations staggered past logins: the first came in 1 minute ago, the tenth 10
    // minutes ago.
    for (int i = 0; i < int(elenco().size()); ++i) entradas_[i] = ahora - 60000LL * (i + 1);
    master_->al_recibir([this](const master_prueba::Datagrama& d) { recibido(d); });
    agenda_ = std::thread([this] { agenda(); });
}

// Stopping comes first so that the scheduler and any over in progress leave their loops. The
// scheduler is joined before the speakers because it adds threads to `hablantes_`, which must not
// change while it is walked.
Red::~Red() {
    stop_.set();
    agenda_.join();
    for (auto& [sala, hilo] : hablantes_)
        if (hilo.joinable()) hilo.join();
    // The servers' threads call back into this object: they end before its members do.
    web_.reset();
    aprs_.reset();
    master_.reset();
}

QMap<QString, QString> Red::entorno() const {
    const QString base = web_->base();
    return {
        {"DRAVIK_CA_BUNDLE", prueba::Autoridad::global().archivo_pem()},
        {"DRAVIK_URL_MASTERS", base},
        {"DRAVIK_URL_ORVANE", base},
        {"DRAVIK_URL_RADIOID", base},
        {"DRAVIK_URL_USERS", base},
        {"DRAVIK_URL_QRZ", base + QLatin1String(Directorio::QRZ)},
        {"DRAVIK_URL_MANIFIESTO", base + QLatin1String(Directorio::MANIFIESTO)},
        // Uploads stay on this machine too: they meet a clear "not found".
        {"DRAVIK_URL_EQSL", base},
        {"DRAVIK_URL_QRZ_LOGBOOK", base},
        {"DRAVIK_MASTER_PORT", QString::number(op_.puerto_voz)},
        {"DRAVIK_MASTER_WEB_PORT", QString::number(web_->puerto())},
        {"DRAVIK_APRS_PORT", QString::number(aprs_->puerto())},
    };
}

// A forced state wins over the schedule; with the schedule off, the first SIEMPRE stations are in
// and the rest are out. The caller must hold `mutex_`, since `forzadas_` is read here.
bool Red::en_linea(int indice) const {
    if (const auto it = forzadas_.find(indice); it != forzadas_.end()) return it->second;
    if (!op_.agenda) return indice < SIEMPRE;
    const double segundos =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio_).count();
    return conectada(indice, segundos);
}

// Forces a station in or out, and the schedule no longer decides for it afterwards. Unknown
// callsigns are ignored.
void Red::presencia(const QString& callsign, bool conectada) {
    const int i = indice_de(callsign);
    if (i < 0) return;
    std::lock_guard lock(mutex_);
    // Must run before the override is stored, or en_linea() would already answer true. A station
    // that was in keeps its login time.
    if (conectada && !en_linea(i)) entradas_[i] = ahora_epoch();
    forzadas_[i] = conectada;
}

std::vector<Presente> Red::presentes() const {
    std::vector<Presente> salida;
    const auto estaciones = master_->estaciones();
    std::lock_guard lock(mutex_);
    for (int i = 0; i < int(elenco().size()); ++i) {
        if (!en_linea(i)) continue;
        const Estacion& e = elenco()[std::size_t(i)];
        salida.push_back({e.callsign, e.sala, QStringLiteral("ANDROID"), entradas_.at(i),
                          QStringLiteral("2.4")});
    }
    for (const auto& e : estaciones) {
        // A station the master knows but with no record here is listed with the current time as
        // its login.
        const auto it = clientes_.find(clave(e.host, e.puerto));
        salida.push_back({e.callsign, e.room, QStringLiteral("WINDOWS"),
                          it != clientes_.end() ? it->second.entrada : ahora_epoch(), QString()});
    }
    return salida;
}

std::vector<Transmision> Red::transmisiones() const {
    std::vector<Transmision> salida;
    const auto estaciones = master_->estaciones();
    const double ahora = master_prueba::ahora_ms();
    std::lock_guard lock(mutex_);
    for (const auto& [sala, t] : al_aire_) salida.push_back(t);
    // A real client is listed while it has an open over and its last frame is at most 1000 ms old;
    // after 1200 ms of silence it is left out, even if no end frame came.
    for (const auto& e : estaciones) {
        const auto it = clientes_.find(clave(e.host, e.puerto));
        if (it == clientes_.end() || it->second.inicio_over == 0 ||
            ahora - it->second.ultimo_frame_ms > SILENCIO_MS)
            continue;
        salida.push_back({e.callsign, it->second.mensaje, e.room, it->second.inicio_over});
    }
    return salida;
}

// Keeps a record per client from its logins, logouts and messages, and relays audio. Other kinds
// of datagram are ignored.
void Red::recibido(const master_prueba::Datagrama& d) {
    const QString k = clave(d.host, d.puerto);
    if (d.empieza("LOGIN")) {
        std::lock_guard lock(mutex_);
        clientes_[k].entrada = ahora_epoch();
        return;
    }
    if (d.empieza("LOGOUT")) {
        std::lock_guard lock(mutex_);
        clientes_.erase(k);
        return;
    }
    if (d.empieza("PMSG")) {
        std::lock_guard lock(mutex_);
        // The message is the last 20 bytes: the room before it may be longer than its field.
        clientes_[k].mensaje = QString::fromLatin1(d.datos.right(20)).trimmed();
        return;
    }
    if (!d.empieza("DPCM")) return;
    // As a master does: the over goes on to every other station of the sender's room.
    QString sala;
    const auto estaciones = master_->estaciones();
    for (const auto& e : estaciones)
        if (e.host == d.host && e.puerto == d.puerto) sala = e.room;
    // A sender the master does not list in a room is dropped here, before anything is relayed or
    // recorded.
    if (sala.isEmpty()) return;
    for (const auto& e : estaciones)
        if (e.room == sala && !(e.host == d.host && e.puerto == d.puerto))
            master_->enviar(d.datos, e.host, e.puerto);
    // The bytes were already relayed unchanged; decoding serves just to spot the end of the over.
    // A frame that does not decode as Dpcm still counts as talking.
    const auto r = datagrama::interpretar(d.datos);
    const auto* frame = std::get_if<datagrama::Dpcm>(&r);
    std::lock_guard lock(mutex_);
    Cliente& c = clientes_[k];
    if (frame && frame->fin()) {
        c.inicio_over = 0;
    } else {
        // A new over begins when none is open or after a gap above 1000 ms: frames at 5000 and
        // 5600 belong together, 5000 and 6200 do not. The start is kept in epoch time because the
        // activity list subtracts it from the current epoch time.
        if (c.inicio_over == 0 || d.ms - c.ultimo_frame_ms > SILENCIO_MS)
            c.inicio_over = ahora_epoch();
        c.ultimo_frame_ms = d.ms;
    }
}

// Builds a station's audio on first use and keeps it. A separate mutex means that work does not
// hold up presence or activity queries. Callers use the reference after the lock is released, so
// entries must not be removed or replaced.
const std::vector<master_prueba::Frame>& Red::frames_de(int indice) {
    std::lock_guard lock(voces_mutex_);
    auto it = voces_.find(indice);
    if (it == voces_.end()) {
        const Estacion& e = elenco()[std::size_t(indice)];
        it = voces_.emplace(indice, frames_de_voz(e.frase, e.voz, indice)).first;
    }
    return it->second;
}

void Red::hablar(const QString& callsign, const QString& sala) {
    const int i = indice_de(callsign);
    if (i >= 0) emitir(callsign, sala, frames_de(i));
}

// Plays one over in real time and returns when it ends, so it blocks the calling thread. An empty
// room means the station's own; an unknown callsign sends nothing.
void Red::emitir(const QString& callsign, const QString& sala_pedida,
                 const std::vector<master_prueba::Frame>& frames) {
    const int i = indice_de(callsign);
    if (i < 0) return;
    const Estacion& e = elenco()[std::size_t(i)];
    const QString sala = sala_pedida.isEmpty() ? e.sala : sala_pedida;
    {
        // Marks the room as busy, which puts the over in the activity list and makes the scheduler
        // skip the room. The block ends before the audio starts so the lock is not held throughout
        // the over.
        std::lock_guard lock(mutex_);
        al_aire_[sala] = {e.callsign, e.mensaje, sala, ahora_epoch()};
    }
    // Shared by the speaker threads, hence atomic. Session numbers run from 1 to 250 and wrap:
    // counts 249 and 250 give 250 and 1.
    static std::atomic<int> sesiones{0};
    datagrama::Emisor emisor{e.callsign, sala, e.dmrid, 0, sesiones.fetch_add(1) % 250 + 1};
    // Looked up again for each frame, so a station that joins the room midway hears the rest.
    const auto oyentes = [&] {
        std::vector<master_prueba::Estacion> en_sala;
        for (const auto& est : master_->estaciones())
            if (est.room == sala) en_sala.push_back(est);
        return en_sala;
    };
    const auto a_todos = [&](const QByteArray& datos) {
        for (const auto& est : oyentes()) master_->enviar(datos, est.host, est.puerto);
    };
    auto siguiente = std::chrono::steady_clock::now();
    int enviados = 0;
    for (const auto& frame : frames) {
        if (stop_.is_set()) break;
        // Waiting for a fixed point in time, rather than for 20 ms after each send, keeps small
        // delays from adding up over a long phrase.
        std::this_thread::sleep_until(siguiente);
        siguiente += 20ms;
        a_todos(datagrama::frame_audio(
            emisor, {reinterpret_cast<const char*>(frame.data()), frame.size() * 2}));
        ++emisor.seq;
        ++enviados;
    }
    std::this_thread::sleep_until(siguiente);
    // Sent even when a shutdown cut the loop short, so listeners get the end of the over.
    a_todos(datagrama::frame_fin(emisor));
    if (op_.al_terminar_over)
        op_.al_terminar_over(e.callsign, sala, enviados, int(oyentes().size()));
    std::lock_guard lock(mutex_);
    al_aire_.erase(sala);
}

// Wakes every 100 ms until the network stops and acts on a new whole second, starting the turns
// that fall on it.
void Red::agenda() {
    int ultimo = -1;
    while (!stop_.wait(100ms)) {
        if (!op_.agenda) continue;
        const int segundo = int(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::steady_clock::now() - inicio_)
                                    .count());
        // Several wake-ups fall in the same second; without this test turno() would offer the same
        // turn again in each.
        if (segundo == ultimo) continue;
        ultimo = segundo;
        {
            // Stations whose schedule brings them in get a fresh login time.
            std::lock_guard lock(mutex_);
            // A login is a station in at this second but not at the one before, such as index 4 at
            // 15 s. Forced stations are left out because presencia() sets their time.
            for (int i = SIEMPRE; i < int(elenco().size()); ++i)
                if (!forzadas_.count(i) && conectada(i, segundo) && !conectada(i, segundo - 1))
                    entradas_[i] = ahora_epoch();
        }
        for (const QString& sala : salas_con_actividad()) {
            const auto quien = turno(sala, segundo);
            if (!quien) continue;
            std::thread& hilo = hablantes_[sala];
            {
                // Still talking, or sent away: skip this turn.
                std::lock_guard lock(mutex_);
                if (al_aire_.count(sala) || !en_linea(*quien)) continue;
            }
            // The room is no longer on the air, so its last speaker has finished or is about to,
            // and the join is short. It is required: assigning to a std::thread that is still
            // joinable ends the program.
            if (hilo.joinable()) hilo.join();
            hilo = std::thread(
                [this, call = elenco()[std::size_t(*quien)].callsign] { hablar(call); });
        }
    }
}

}  // namespace sim
