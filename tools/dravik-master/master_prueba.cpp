/*
 * Runs a UDP master on one socket shared by two threads of its own and by its callers. The receive
 * thread turns each datagram into a Datagrama and hands it to atender(), which records it, updates
 * the station list and answers; the other thread pings the listed stations at a fixed interval. A
 * LOGIN creates a station, but its room is known only after a PONG, and emitir() picks its
 * listeners by that room. One mutex guards the records, the stations and the settings, and is
 * released before anything is sent or the callback runs. Two helpers at the end build the 20 ms
 * frames that an over is made of.
 */
#include "master_prueba.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sndfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/dravik/datagramas.h"

namespace master_prueba {

double ahora_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

sockaddr_in direccion(const QString& host, std::uint16_t puerto) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(puerto);
    inet_pton(AF_INET, host.toLatin1().constData(), &a.sin_addr);
    return a;
}

// Cuts a fixed-width field and strips its padding. mid() stops at the end of the data, so a short
// datagram gives a shorter or empty field.
QString campo(const QByteArray& datos, int desde, int largo) {
    return QString::fromLatin1(datos.mid(desde, largo)).trimmed();
}

}  // namespace

MasterPrueba::MasterPrueba(Opciones opciones)
    : opciones_(std::move(opciones)), refu_(opciones_.refu) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in propia = direccion(opciones_.direccion, opciones_.puerto);
    const int si = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&propia), sizeof propia) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        if (fd_ >= 0) ::close(fd_);
        // activo() tests for this -1. Returning here also leaves both threads unstarted, which is
        // why the destructor checks joinable().
        fd_ = -1;
        return;
    }
    // recvfrom() gives up after 100 ms, so recibir_loop() gets to look at stop_. Without the
    // time-out the destructor's join could wait for a datagram that never comes.
    timeval tv{0, 100 * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const int grande = 1 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &grande, sizeof grande);
    receptor_ = std::thread([this] { recibir_loop(); });
    pinger_ = std::thread([this] { ping_loop(); });
}

MasterPrueba::~MasterPrueba() {
    // Both threads use fd_, so it is closed only after they have been joined.
    stop_.set();
    if (receptor_.joinable()) receptor_.join();
    if (pinger_.joinable()) pinger_.join();
    if (fd_ >= 0) ::close(fd_);
}

// Affects the periodic PINGs and the one that follows an ACK; a direct call to ping() still sends.
void MasterPrueba::callar(bool callado) {
    std::lock_guard lock(mutex_);
    callado_ = callado;
}

void MasterPrueba::rechazar(std::optional<int> razon) {
    std::lock_guard lock(mutex_);
    refu_ = razon;
}

void MasterPrueba::al_recibir(std::function<void(const Datagrama&)> fn) {
    std::lock_guard lock(mutex_);
    al_recibir_ = std::move(fn);
}

std::vector<Datagrama> MasterPrueba::recibidos() const {
    std::lock_guard lock(mutex_);
    return recibidos_;
}

std::vector<Estacion> MasterPrueba::estaciones() const {
    std::lock_guard lock(mutex_);
    return estaciones_;
}

// `condicion` runs with mutex_ held, at the start and after each wake-up. It must look only at its
// argument: calling recibidos() or estaciones() from it would lock the same mutex twice.
bool MasterPrueba::esperar(const std::function<bool(const std::vector<Datagrama>&)>& condicion,
                           std::chrono::milliseconds limite) const {
    std::unique_lock lock(mutex_);
    return cambio_.wait_for(lock, limite, [&] { return condicion(recibidos_); });
}

std::optional<Estacion> MasterPrueba::esperar_estacion(std::chrono::milliseconds limite) const {
    std::unique_lock lock(mutex_);
    const auto con_sala = [this] {
        for (const auto& e : estaciones_)
            if (!e.room.isEmpty()) return true;
        return false;
    };
    if (!cambio_.wait_for(lock, limite, con_sala)) return std::nullopt;
    for (const auto& e : estaciones_)
        if (!e.room.isEmpty()) return e;
    return std::nullopt;
}

void MasterPrueba::enviar(const QByteArray& datos, const QString& host, std::uint16_t puerto) {
    if (fd_ < 0) return;
    const sockaddr_in a = direccion(host, puerto);
    ::sendto(fd_, datos.constData(), static_cast<std::size_t>(datos.size()), MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

void MasterPrueba::ping() {
    // estaciones() returns a copy, so the mutex is not held while sending.
    for (const auto& e : estaciones()) enviar("PING", e.host, e.puerto);
}

void MasterPrueba::emitir(const Over& over) {
    datagrama::Emisor emisor{over.callsign, over.room, over.dmrid, 0, over.sesion};
    // Evaluated again for each frame, so a station that enters the room during an over hears the
    // rest of it.
    const auto oyentes = [&] {
        std::vector<Estacion> en_sala;
        for (const auto& e : estaciones())
            if (over.room.isEmpty() || e.room == over.room) en_sala.push_back(e);
        return en_sala;
    };
    const auto a_todos = [&](const QByteArray& d) {
        for (const auto& e : oyentes()) enviar(d, e.host, e.puerto);
    };
    auto siguiente = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < over.frames.size(); ++i) {
        const Frame& frame = over.frames[i];
        std::this_thread::sleep_until(siguiente);
        // Deadlines advance from the previous deadline, not from the time of sending, so a late
        // frame does not shift the later ones. With 150 frames at 20 ms the last is due at 2980 ms
        // and the end frame at 3000 ms.
        siguiente += over.paso;
        if (over.al_enviar) over.al_enviar(i, ahora_ms());
        a_todos(datagrama::frame_audio(
            emisor, {reinterpret_cast<const char*>(frame.data()), frame.size() * 2}));
        ++emisor.seq;
    }
    if (over.fin) {
        std::this_thread::sleep_until(siguiente);
        a_todos(datagrama::frame_fin(emisor));
    }
}

void MasterPrueba::recibir_loop() {
    std::array<char, 2048> buffer{};
    while (!stop_.is_set()) {
        sockaddr_in origen{};
        socklen_t largo = sizeof origen;
        const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&origen), &largo);
        // A time-out lands here too and leads back to the stop_ test. An empty datagram gives 0
        // and is still recorded.
        if (n < 0) continue;
        char host[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &origen.sin_addr, host, sizeof host);
        atender({QByteArray(buffer.data(), n), ahora_ms(), QString::fromLatin1(host),
                 ntohs(origen.sin_port)});
    }
}

// Decides under the lock and acts after it: enviar() may take time, and the callback may call
// methods that lock mutex_ themselves. Waiters are woken before the reply leaves, so esperar() can
// return on a LOGIN whose ACK has not been sent yet.
void MasterPrueba::atender(const Datagrama& d) {
    std::optional<QByteArray> respuesta;
    bool ping_ahora = false;
    std::function<void(const Datagrama&)> fn;
    {
        std::lock_guard lock(mutex_);
        recibidos_.push_back(d);
        fn = al_recibir_;
        const auto misma = [&](const Estacion& e) {
            return e.host == d.host && e.puerto == d.puerto;
        };
        auto it = std::find_if(estaciones_.begin(), estaciones_.end(), misma);
        if (d.empieza("LOGIN")) {
            if (refu_) {
                respuesta = *refu_ < 0
                                ? QByteArray("REFU")
                                : QByteArray("REFU") + char(static_cast<std::uint8_t>(*refu_));
            } else {
                // A repeated LOGIN from the same host and port reuses its entry and keeps the
                // room. For a new one, insert() may reallocate the vector, so `it` has to be taken
                // again from its result.
                if (it == estaciones_.end())
                    it = estaciones_.insert(it, {d.host, d.puerto, {}, {}});
                it->callsign = campo(d.datos, 5, 8);
                respuesta = QByteArray("ACK");
                ping_ahora = !callado_;  // so the station tells its room at once
            }
        } else if (d.empieza("PONG") && it != estaciones_.end()) {
            // The room is whatever follows the first 12 bytes: a 20-byte PONG carries 8 characters
            // of it. A PONG from an address not logged in is recorded but changes no station.
            it->room = campo(d.datos, 12, d.datos.size() - 12);
        } else if (d.empieza("LOGOUT") && it != estaciones_.end()) {
            estaciones_.erase(it);
        }
    }
    cambio_.notify_all();
    if (respuesta) enviar(*respuesta, d.host, d.puerto);
    if (ping_ahora) enviar("PING", d.host, d.puerto);
    if (fn) fn(d);
}

void MasterPrueba::ping_loop() {
    while (!stop_.wait(opciones_.intervalo_ping)) {
        bool callado;
        {
            // The flag is copied and the lock released first, because ping() locks the same mutex
            // through estaciones().
            std::lock_guard lock(mutex_);
            callado = callado_;
        }
        if (!callado) ping();
    }
}

std::vector<Frame> frames_de_tono(double hz, std::chrono::milliseconds largo, double amplitud) {
    const auto total = static_cast<std::size_t>(largo.count() / 20);
    std::vector<Frame> frames(total);
    // Counts samples across all frames, so the sine runs on without a jump at frame borders. At
    // 800 Hz a cycle takes 10 samples; amplitude 0.3 peaks at 9830.
    std::size_t n = 0;
    for (Frame& f : frames) {
        for (auto& s : f) {
            s = static_cast<std::int16_t>(
                amplitud * 32767.0 * std::sin(2 * std::numbers::pi * hz * double(n++) / 8000.0));
        }
    }
    return frames;
}

std::optional<std::vector<Frame>> frames_de_wav(const QString& path, QString* error) {
    const auto fallar = [&](const QString& texto) -> std::optional<std::vector<Frame>> {
        if (error) *error = texto;
        return std::nullopt;
    };
    SF_INFO info{};
    SNDFILE* archivo = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!archivo) return fallar(QString::fromLocal8Bit(sf_strerror(nullptr)));
    if (info.samplerate != 8000 || info.channels != 1) {
        sf_close(archivo);
        return fallar(QStringLiteral("the file must be 8000 Hz mono"));
    }
    std::vector<Frame> frames;
    Frame f{};
    while (sf_readf_short(archivo, f.data(), static_cast<sf_count_t>(f.size())) > 0) {
        frames.push_back(f);
        // Clears the frame so that a short last read is padded with silence: 1000 samples give 6
        // full frames and a seventh with 40 samples and 120 zeros.
        f.fill(0);
    }
    sf_close(archivo);
    return frames;
}

}  // namespace master_prueba
