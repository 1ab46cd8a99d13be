/*
 * Moves datagrams on a single thread: bucle() sleeps in ppoll and keeps a heap of what waits to
 * leave, ordered by time. A client's datagram goes to the master at once, from a socket opened for
 * that client, so the socket an answer arrives on tells which client it is for. de_master() draws
 * its fate, computes a departure time and queues it through programar(). The client list, heap and
 * clock state belong to that thread alone; counters and frame records are shared with callers
 * under mutex_.
 */
#include "relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace relay {

namespace {

constexpr std::size_t SIN_REGISTRO = std::numeric_limits<std::size_t>::max();
// A client keeps its socket until the relay is destroyed. Datagrams from a 65th address and port
// are dropped and not counted.
constexpr std::size_t MAX_CLIENTES = 64;
// Bounds the memory of a long run. Once the record is full, voice frames are still relayed and
// counted, but no longer recorded.
constexpr std::size_t MAX_REGISTRO = 2'000'000;

// host is already in network byte order, as inet_pton and recvfrom give it; puerto is in host
// order and is swapped here.
sockaddr_in direccion(std::uint32_t host, std::uint16_t puerto) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = host;
    a.sin_port = htons(puerto);
    return a;
}

std::uint32_t ip(const QString& texto) {
    in_addr a{};
    inet_pton(AF_INET, texto.toLatin1().constData(), &a);
    return a.s_addr;
}

// Returns -1 on failure. The socket is non-blocking because bucle() reads until nothing is left,
// and a blocking read would stall there.
int socket_en(std::uint32_t host, std::uint16_t puerto, QString* error) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_in a = direccion(host, puerto);
    const int grande = 1 << 20;
    if (fd >= 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &grande, sizeof grande);
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &grande, sizeof grande);
    }
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        // errno is read before close(), which could overwrite it.
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

double ahora_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// azar_ is built from opciones_, not from the parameter that was moved from, so opciones_ must
// stay declared before it. The thread starts last, when socket and pipe exist; after a failure
// there is no thread and activo() is false.
Relay::Relay(Opciones opciones) : opciones_(std::move(opciones)), azar_(opciones_.condiciones) {
    abajo_ = socket_en(ip(opciones_.escucha), opciones_.puerto_escucha, &error_);
    if (abajo_ < 0) return;
    if (::pipe2(despertar_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(abajo_);
        abajo_ = -1;
        return;
    }
    hilo_ = std::thread([this] { bucle(); });
}

// The join comes before any close, since the thread may still poll or send on these descriptors
// until it ends.
Relay::~Relay() {
    detener();
    if (hilo_.joinable()) hilo_.join();
    for (const Cliente& c : clientes_) ::close(c.fd);
    if (abajo_ >= 0) ::close(abajo_);
    for (const int fd : despertar_)
        if (fd >= 0) ::close(fd);
}

// The flag alone could go unseen for up to a second, the longest ppoll wait; the byte in the pipe
// ends that wait at once. Repeated calls do no harm: a full pipe makes write fail without
// blocking, and what it holds still wakes the loop.
void Relay::detener() {
    parar_ = true;
    if (despertar_[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] const auto r = ::write(despertar_[1], &c, 1);
    }
}

std::vector<Registro> Relay::registro() const {
    std::lock_guard lock(mutex_);
    return registro_;
}

Cuentas Relay::cuentas() const {
    std::lock_guard lock(mutex_);
    return cuentas_;
}

// A full queue loses the new arrival, not one already waiting. Callers must not hold mutex_, which
// is locked here in that case and is not recursive.
void Relay::programar(Pendiente p) {
    if (cola_.size() >= opciones_.max_pendientes) {
        std::lock_guard lock(mutex_);
        ++cuentas_.perdidos;
        if (p.registro != SIN_REGISTRO) registro_[p.registro].perdido = true;
        return;
    }
    // Breaks ties: datagrams due at the same instant leave in the order they were queued, which a
    // heap alone does not promise.
    p.orden = orden_++;
    cola_.push_back(std::move(p));
    std::push_heap(cola_.begin(), cola_.end(), std::greater<>{});
}

void Relay::de_cliente(const char* datos, std::size_t n, std::uint32_t host, std::uint16_t puerto) {
    auto it = std::find_if(clientes_.begin(), clientes_.end(),
                           [&](const Cliente& c) { return c.host == host && c.puerto == puerto; });
    if (it == clientes_.end()) {
        if (clientes_.size() >= MAX_CLIENTES) return;
        // Port 0 lets the system pick a free port, and the master answers to that one. No error
        // text is taken, because error_ is read by other threads without a lock.
        const int fd = socket_en(ip(opciones_.escucha), 0, nullptr);
        if (fd < 0) return;
        clientes_.push_back({host, puerto, fd});
        it = clientes_.end() - 1;
    }
    const sockaddr_in m = direccion(ip(opciones_.master), opciones_.puerto_master);
    ::sendto(it->fd, datos, n, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&m), sizeof m);
    std::lock_guard lock(mutex_);
    ++cuentas_.de_clientes;
}

void Relay::de_master(const Cliente& c, const char* datos, std::size_t n) {
    const double llegada = ahora_ms();
    const Condiciones& k = opciones_.condiciones;
    // Thirty bytes make sure that bytes 25 to 29, read below, exist; the length is tested before
    // memcmp looks at the data.
    const bool voz = n >= 30 && std::memcmp(datos, "DPCM", 4) == 0;
    {
        std::lock_guard lock(mutex_);
        ++cuentas_.recibidos;
    }
    // The bytes are copied because the next recvfrom overwrites the buffer. Sending from abajo_
    // makes the answer come from the address the client wrote to.
    Pendiente p{llegada,     0, abajo_, c.host, c.puerto, std::vector<char>(datos, datos + n),
                SIN_REGISTRO};
    if (!voz && !k.todo) {
        programar(std::move(p));
        return;
    }
    const auto u = [&](std::size_t i) { return static_cast<unsigned char>(datos[i]); };
    const int tipo = voz ? u(28) : 0;
    const Destino d = azar_.siguiente(tipo == 16);
    if (referencia_ms_ < 0) referencia_ms_ = llegada;
    // A fast sender's frames come closer together than its own clock says.
    const double nominal =
        referencia_ms_ + (llegada - referencia_ms_) / (1.0 + k.deriva_ppm * 1e-6);
    // With deriva_ppm 100000 and retardo_ms 200, a frame arriving 1100 ms after the reference has
    // a nominal time of 1000 and leaves at 1200. At 2200 ms the drift has used up the base delay
    // (2000 + 200), and from then on the max makes frames leave on arrival instead of in the past.
    double salida = std::max(llegada, nominal + k.retardo_ms + d.extra_ms);
    // A held-back frame is exempt and does not move ultima_salida_ms_ either; otherwise all later
    // frames would queue up behind it and nothing would be reordered.
    if (k.en_orden && !d.retenido) salida = std::max(salida, ultima_salida_ms_);
    if (voz) {
        std::lock_guard lock(mutex_);
        if (registro_.size() < MAX_REGISTRO) {
            Registro r;
            r.seq = u(25) | (u(26) << 8);
            r.tipo = tipo;
            r.sesion = u(29);
            r.llegada_ms = llegada;
            r.nominal_ms = nominal;
            r.perdido = d.perdido;
            r.retenido = d.retenido;
            registro_.push_back(std::move(r));
            // An index and not a pointer, as registro_ reallocates when it grows. Entries are
            // never removed, so it stays valid.
            p.registro = registro_.size() - 1;
        }
        if (d.perdido) ++cuentas_.perdidos;
        if (d.retenido && !d.perdido) ++cuentas_.retenidos;
    } else if (d.perdido) {
        std::lock_guard lock(mutex_);
        ++cuentas_.perdidos;
    }
    if (d.perdido) return;
    if (!d.retenido) ultima_salida_ms_ = std::max(ultima_salida_ms_, salida);
    p.salida_ms = salida;
    if (d.copia_ms) {
        // The copy keeps the same registro, so both departures land in one record. It does not
        // move ultima_salida_ms_, so later frames may leave between the two.
        Pendiente copia = p;
        copia.salida_ms = salida + *d.copia_ms;
        programar(std::move(copia));
        std::lock_guard lock(mutex_);
        ++cuentas_.duplicados;
    }
    programar(std::move(p));
}

void Relay::bucle() {
    const double fin = opciones_.duracion.count() > 0
                           ? ahora_ms() + double(opciones_.duracion.count())
                           : std::numeric_limits<double>::infinity();
    std::vector<char> buffer(2048);
    std::vector<pollfd> fds;
    while (!parar_ && ahora_ms() < fin) {
        const double ahora = ahora_ms();
        // Everything due leaves first, in order of its time.
        while (!cola_.empty() && cola_.front().salida_ms <= ahora) {
            std::pop_heap(cola_.begin(), cola_.end(), std::greater<>{});
            Pendiente p = std::move(cola_.back());
            cola_.pop_back();
            const sockaddr_in a = direccion(p.host, p.puerto);
            ::sendto(p.fd, p.datos.data(), p.datos.size(), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&a), sizeof a);
            std::lock_guard lock(mutex_);
            ++cuentas_.reenviados;
            if (p.registro != SIN_REGISTRO) registro_[p.registro].salidas_ms.push_back(ahora_ms());
        }
        double espera = std::min(fin - ahora, 1000.0);
        if (!cola_.empty()) espera = std::min(espera, cola_.front().salida_ms - ahora);
        // ahora is read after the loop's test against fin, so the difference can be slightly
        // negative, which ppoll refuses.
        espera = std::max(espera, 0.0);
        // Rebuilt each round, as clients may have been added. Index 0 is the pipe, 1 the listening
        // socket, and client i - 2 sits at i, which the read loop relies on.
        fds.clear();
        fds.push_back({despertar_[0], POLLIN, 0});
        fds.push_back({abajo_, POLLIN, 0});
        for (const Cliente& c : clientes_) fds.push_back({c.fd, POLLIN, 0});
        const timespec ts{static_cast<time_t>(espera / 1000.0),
                          static_cast<long>(std::fmod(espera, 1000.0) * 1e6)};
        if (::ppoll(fds.data(), fds.size(), &ts, nullptr) <= 0) continue;
        if (fds[0].revents) break;
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            // Drain the socket: a burst from the master must not wait a turn per datagram.
            for (;;) {
                sockaddr_in origen{};
                socklen_t largo = sizeof origen;
                const ssize_t n = ::recvfrom(fds[i].fd, buffer.data(), buffer.size(), 0,
                                             reinterpret_cast<sockaddr*>(&origen), &largo);
                // The usual way out: an empty non-blocking socket fails with EAGAIN.
                if (n < 0) break;
                if (i == 1) {
                    de_cliente(buffer.data(), std::size_t(n), origen.sin_addr.s_addr,
                               ntohs(origen.sin_port));
                } else if (origen.sin_addr.s_addr == ip(opciones_.master) &&
                           ntohs(origen.sin_port) == opciones_.puerto_master) {
                    const Cliente c = clientes_[i - 2];
                    de_master(c, buffer.data(), std::size_t(n));
                }
            }
        }
    }
    terminado_ = true;
}

}  // namespace relay
