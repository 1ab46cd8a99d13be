/*
 * Opens a TCP connection, then sends and reads over it. abrir tries the resolved addresses in
 * turn: each socket connects in non-blocking mode, so that the wait can notice the deadline or a
 * cancellation, and is switched to blocking mode before a ConexionTcp takes it over. From then on
 * sends are limited by a socket time-out and reads by a poll, and cortar ends both while leaving
 * the descriptor to the destructor.
 */
#include "core/aprs/tcp.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

constexpr auto PASO = std::chrono::milliseconds(200);
constexpr int ESPERA_ESCRITURA_S = 5;

// Owns a descriptor until released.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor to the caller and leaves -1, so the destructor closes nothing.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

struct Direcciones {
    addrinfo* lista = nullptr;
    ~Direcciones() {
        if (lista) ::freeaddrinfo(lista);
    }
};

bool bloqueante(int fd, bool si) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    return ::fcntl(fd, F_SETFL, si ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

// Waits for a non-blocking connect to finish, in short steps so that it can be cancelled.
bool esperar_conexion(int fd, std::chrono::steady_clock::time_point fin,
                      const std::function<bool()>& cancelada) {
    while (!cancelada()) {
        const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(
            fin - std::chrono::steady_clock::now());
        if (queda.count() <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        // The last step is cut to the time left: with 350 ms to go the waits are 200 and then 150
        // ms. An interrupted poll just goes round again.
        const int r = ::poll(&p, 1, int(std::min(queda, PASO).count()));
        if (r < 0 && errno != EINTR) return false;
        if (r > 0) {
            int error = 0;
            socklen_t largo = sizeof error;
            // A failed connect also ends the poll, so only SO_ERROR tells success from a refusal.
            return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &largo) == 0 && error == 0;
        }
    }
    return false;
}

int conectar_a(const addrinfo& a, std::chrono::steady_clock::time_point fin,
               const std::function<bool()>& cancelada) {
    Descriptor fd(
        ::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol));
    if (fd.get() < 0) return -1;
    if (::connect(fd.get(), a.ai_addr, a.ai_addrlen) != 0) {
        if (errno != EINPROGRESS || !esperar_conexion(fd.get(), fin, cancelada)) return -1;
    }
    // Without this, send would return at once on a full buffer instead of waiting, and SO_SNDTIMEO
    // would have no effect.
    if (!bloqueante(fd.get(), true)) return -1;
    const timeval espera{ESPERA_ESCRITURA_S, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &espera, sizeof espera);
    return fd.release();
}

}  // namespace

std::shared_ptr<ConexionTcp> ConexionTcp::abrir(const QString& host, int puerto,
                                                std::chrono::milliseconds limite,
                                                const std::function<bool()>& cancelada) {
    if (host.isEmpty() || puerto <= 0 || puerto > 65535) return nullptr;
    // One deadline covers the whole list of addresses, not each attempt.
    const auto fin = std::chrono::steady_clock::now() + limite;
    addrinfo pista{};
    pista.ai_family = AF_UNSPEC;
    pista.ai_socktype = SOCK_STREAM;
    Direcciones direcciones;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(puerto).constData(), &pista,
                      &direcciones.lista) != 0) {
        return nullptr;
    }
    for (const addrinfo* a = direcciones.lista; a && !cancelada(); a = a->ai_next) {
        if (std::chrono::steady_clock::now() >= fin) break;
        const int fd = conectar_a(*a, fin, cancelada);
        if (fd >= 0) return std::shared_ptr<ConexionTcp>(new ConexionTcp(fd));
    }
    return nullptr;
}

ConexionTcp::~ConexionTcp() {
    ::close(fd_);
}

bool ConexionTcp::enviar_todo(const QByteArray& datos) {
    qsizetype hecho = 0;
    while (hecho < datos.size()) {
        // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a closed peer
        // into an error instead of a SIGPIPE that would by default end the process. After false,
        // part of the data may already have gone out.
        const ssize_t n =
            ::send(fd_, datos.constData() + hecho, size_t(datos.size() - hecho), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        hecho += n;
    }
    return true;
}

ConexionTcp::Lectura ConexionTcp::leer(QByteArray& destino, qsizetype maximo,
                                       std::chrono::milliseconds espera) {
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, int(espera.count()));
    // destino is left as it was here, so its bytes count only when the result is Lectura::datos.
    if (r == 0 || (r < 0 && errno == EINTR)) return Lectura::espera;
    if (r < 0) return Lectura::fin;
    destino.resize(maximo);
    const ssize_t n = ::recv(fd_, destino.data(), size_t(maximo), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        destino.clear();
        return Lectura::espera;
    }
    if (n <= 0) {
        destino.clear();
        return Lectura::fin;
    }
    destino.resize(n);
    return Lectura::datos;
}

void ConexionTcp::cortar() {
    ::shutdown(fd_, SHUT_RDWR);
}
